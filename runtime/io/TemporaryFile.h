#pragma once
// A file with a fresh name, created exclusively (mkstemp) in a chosen folder, that is filled and
// then either takes the place of a target by one rename or is removed again. This is how files are
// written whole: a reader of the target sees the old content or the new one, never a part.

#include <sys/stat.h>

#include <cstdint>
#include <span>
#include <string>

namespace Qor {

class TemporaryFile {
public:
    // Creates the file in the native folder (the empty text meaning the current folder).
    explicit TemporaryFile(const std::string& folder);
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
    // Flushes the data to the disk, closes the file and renames it to the native target. With
    // replace, an existing target is replaced; without it, an existing target is an error (EEXIST)
    // and stays as it was.
    void Commit(const std::string& target, bool replace);

private:
    void Fail(int error);
    void Close();

    std::string m_name;
    int m_descriptor = -1;
    int m_error = 0;
    bool m_committed = false;
};

namespace FileDescriptors {
// Writes all bytes, retrying after short writes and interruptions; returns 0 or the errno.
int WriteAll(int descriptor, std::span<const std::uint8_t> bytes);
// Copies from one descriptor to another up to the end of the source; returns 0 or the errno.
int CopyAll(int from, int to);
// Flushes a folder's entries to the disk (after a rename); errors are ignored.
void SyncFolder(const std::string& folder);
// The process's file-creation mask, read once without changing it.
mode_t ProcessUmask();
// The access mode a newly created ordinary file gets: 0666 less the creation mask.
mode_t NewFileMode();
} // namespace FileDescriptors

} // namespace Qor
