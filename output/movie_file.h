// The movie file, declared in output/movie/ with the rest of the movie code; this name
// is kept for the files that include it from here.
#pragma once

#include "output/movie/movie_file.h"
