#pragma once

#include <sys/types.h>

#include <cstddef>

// A file opened straight through the operating system, closed when this goes.
// Saving needs what JUCE's streams do not give: writes that can be made
// durable, permissions set on the open file, and pipes that may not block.
class CFileDescriptor
{
public:
    // open(2) with these flags and, for a new file, this mode; IsOpen tells
    // whether it worked.
    CFileDescriptor(const char* path, int flags, mode_t mode = 0);
    ~CFileDescriptor();
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;

    bool IsOpen() const { return fd >= 0; }
    // Every byte, or false. A pipe opened without blocking is waited on for a
    // while when full; a pipe whose reader has gone fails the write instead of
    // ending the program.
    bool WriteAll(const void* data, size_t size);
    bool SetPermissions(mode_t permissions);
    // What was written is on the disk once this answers true.
    bool Sync();
    // Closes now, answering whether the system reported a late write error.
    bool Close();

private:
    int fd = -1;
};
