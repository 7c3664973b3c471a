// The temporary files the program is writing, listed where the handler of an ending
// signal can find them: it removes them before the process ends (see ending_signals.h).
#pragma once

namespace apfel {

// Lists a file by its path (copied) and makes sure the ending signals remove what is
// listed. Returns its place in the list, -1 when the list is full or the path too long
// (the file is then not removed by a signal).
int listTemporaryFile(const char* path);
// Takes the file off the list (its place from listTemporaryFile; -1 does nothing).
void unlistTemporaryFile(int place);

}  // namespace apfel
