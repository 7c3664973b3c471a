// The temporary files and folders the program is writing, listed where the handler of an
// ending signal can find them: it removes them before the process ends (see
// ending_signals.h), the files first, then the folders with what they hold; so does the
// process's normal end (an exit handler) for those still listed then.
#pragma once

namespace apfel {

// Lists a file by its path (copied) and makes sure the ending signals and the normal end
// remove what is listed. Returns its place in the list, -1 when the list is full or the path too long
// (the file is then not removed by a signal).
int listTemporaryFile(const char* path);
// Takes the file off the list (its place from listTemporaryFile; -1 does nothing).
void unlistTemporaryFile(int place);

// Lists a folder (its path copied) that the program creates and fills with files of its
// own: an ending signal removes every file in it, then the folder. Returns its place, -1
// when the list is full or the path too long.
int listTemporaryFolder(const char* path);
// While the folder's files are being linked into `into` (copied; nullptr ends it), an
// ending signal also removes the names in `into` that are links to those files, so that
// none of them stays there without the others. Returns false for a path too long.
bool linkTemporaryFolderInto(int place, const char* into);
// Takes the folder off the list (its place from listTemporaryFolder; -1 does nothing).
void unlistTemporaryFolder(int place);

}  // namespace apfel
