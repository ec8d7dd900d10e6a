#pragma once
// A file with a fresh name, created exclusively beside its target, that is filled and then either
// takes the place of the target by one rename or is removed again. This is how files are written
// whole: a reader of the target sees the old content or the new one, never a part.
//
// The file is named after its target (".NAME.qor-tmp-N", N counting from 0) and holds an advisory
// lock (flock) for as long as it is open. A writer killed before its rename leaves the file behind
// unlocked; the next temporary file of the same target removes such stale files, while a file whose
// lock is held, by a writer of this process or another, is never touched.

#include <sys/stat.h>

#include <cstdint>
#include <span>
#include <string>

namespace Qor {

class TemporaryFile {
public:
    // Creates the file beside the native target path (in its folder; a target without a folder
    // part lies in the current folder).
    explicit TemporaryFile(const std::string& target);
    // Removes the file unless it was committed.
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Every step below does nothing once a step has failed; Error() is the errno of the first
    // failure, 0 while all went well.
    int Error() const { return m_error; }
    const std::string& Name() const { return m_name; }

    void Write(std::span<const std::uint8_t> bytes);
    // Writes bytes at a byte offset without moving the append position.
    void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    // Appends everything from an open descriptor up to its end.
    void CopyFrom(int descriptor);
    void SetMode(mode_t mode);
    // Gives the file the access and modification times of a status record.
    void SetTimes(const struct stat& status);
    // Flushes the data to the disk, renames the file to the native target and closes it. With
    // replace, an existing target is replaced; without it, an existing target is an error (EEXIST)
    // and stays as it was.
    void Commit(const std::string& target, bool replace);

private:
    void Fail(int error);
    void Close();
    void Remove();
    bool TryCreate(const std::string& name);

    std::string m_name;
    int m_descriptor = -1;
    int m_error = 0;
    bool m_committed = false;
    // The name is this file's and still to be removed unless committed.
    bool m_owned = true;
};

// Where a whole-file write of a native path lands. A link is followed to the file it names, also
// when that file does not exist yet (a dangling link then gets its file, and stays a link). A
// special file (device, pipe) is written in place, since a rename would replace the special file
// itself. Mode is the access mode the new content gets: the old file's, or the usual one for new
// files. Error is the errno that refuses the write: a folder, a file that may not be written, a
// loop of links.
struct WriteTarget {
    std::string Path;
    bool InPlace = false;
    mode_t Mode = 0;
    int Error = 0;
};
WriteTarget PlaceWriteTarget(const std::string& native);

namespace FileDescriptors {
// Writes all bytes, retrying after short writes and interruptions; returns 0 or the errno.
int WriteAll(int descriptor, std::span<const std::uint8_t> bytes);
// Copies from one descriptor to another up to the end of the source; returns 0 or the errno.
int CopyAll(int from, int to);
// The folder part of a native path ("/" separates); empty when there is none.
std::string FolderOf(const std::string& native);
// Flushes a folder's entries to the disk (after a rename); errors are ignored.
void SyncFolder(const std::string& folder);
// The process's file-creation mask, read once without changing it.
mode_t ProcessUmask();
// The access mode a newly created ordinary file gets: 0666 less the creation mask.
mode_t NewFileMode();
} // namespace FileDescriptors

} // namespace Qor
