#include "ScriptFile.h"

#include "FileDescriptor.h"

#include <fcntl.h>
#include <optional>
#include <cstdio>
#include <sys/stat.h>

const char* const kScriptFilePattern = "*.bmb";

bool ReadScriptFile(const juce::File& file, juce::String& text)
{
    if (!file.existsAsFile())
        return false;
    juce::FileInputStream in(file);
    if (in.failedToOpen())
        return false;
    const juce::String whole = in.readEntireStreamAsString();
    if (in.getStatus().failed())
        return false;
    text = whole;
    return true;
}

namespace
{
// The system itself gives up on a path after 40 links; a longer chain is
// taken for a loop.
constexpr int kMaxLinkHops = 40;

// The file a chain of symbolic links ends at (the file itself when it is not
// a link); it need not exist. Nothing for a chain that loops.
std::optional<juce::File> FinalTarget(juce::File file)
{
    for (int hop = 0; hop <= kMaxLinkHops; ++hop)
    {
        if (!file.isSymbolicLink())
            return file;
        file = file.getLinkedTarget();
    }
    return std::nullopt;
}

// Opened without blocking: a pipe nobody reads fails at once instead of
// holding the editor up.
bool WriteInPlace(const juce::File& target, const juce::MemoryOutputStream& bytes)
{
    CFileDescriptor out(target.getFullPathName().toRawUTF8(),
                        O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return out.IsOpen() && out.WriteAll(bytes.getData(), bytes.getDataSize()) && out.Close();
}

bool SyncFolder(const juce::File& folder)
{
    CFileDescriptor handle(folder.getFullPathName().toRawUTF8(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return handle.IsOpen() && handle.Sync();
}

// `permissions` are those of the file being replaced, none for a new one.
bool ReplaceSafely(const juce::File& target, const juce::MemoryOutputStream& bytes,
                   std::optional<mode_t> permissions)
{
    // The rename would go through a file the user made read-only.
    if (!target.hasWriteAccess())
        return false;
    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    const char* const temporaryPath = temporary.getFile().getFullPathName().toRawUTF8();
    {
        CFileDescriptor out(temporaryPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (!out.IsOpen() || !out.WriteAll(bytes.getData(), bytes.getDataSize()))
            return false;
        if (permissions && !out.SetPermissions(*permissions))
            return false;
        if (!out.Sync() || !out.Close())
            return false;
    }
    // One step: the name never stands empty or half written, nor missing as
    // it would between a delete and a move.
    if (std::rename(temporaryPath, target.getFullPathName().toRawUTF8()) != 0)
        return false;
    // The rename itself is on the disk only once the folder is.
    return SyncFolder(target.getParentDirectory());
}
} // namespace

bool WriteScriptFile(const juce::File& file, const juce::String& text)
{
    juce::MemoryOutputStream bytes;
    bytes.writeText(text, false, false, "\r\n");
    const std::optional<juce::File> target = FinalTarget(file);
    if (!target)
        return false;

    struct stat status = {};
    if (::stat(target->getFullPathName().toRawUTF8(), &status) != 0)
        return ReplaceSafely(*target, bytes, std::nullopt);
    if (S_ISREG(status.st_mode))
        return ReplaceSafely(*target, bytes, status.st_mode & 07777);
    return !S_ISDIR(status.st_mode) && WriteInPlace(*target, bytes);
}
