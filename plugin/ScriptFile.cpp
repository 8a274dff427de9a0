#include "ScriptFile.h"

#include <filesystem>
#include <system_error>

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
// The replacement keeps the old file's permissions: a rename would otherwise
// hand it those of a newly created file.
void CopyPermissions(const juce::File& from, const juce::File& to)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(from.getFullPathName().toStdString(), error);
    if (!error && fs::exists(status))
        fs::permissions(to.getFullPathName().toStdString(), status.permissions(), error);
}
} // namespace

bool WriteScriptFile(const juce::File& file, const juce::String& text)
{
    juce::MemoryOutputStream bytes;
    bytes.writeText(text, false, false, "\r\n");
    if (file.isDirectory() || !file.hasWriteAccess())
        return false;

    juce::TemporaryFile temporary(file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk() || !out.write(bytes.getData(), bytes.getDataSize()))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    // A short write on the last flush leaves no error status behind; only the
    // size tells.
    if (temporary.getFile().getSize() != static_cast<juce::int64>(bytes.getDataSize()))
        return false;
    CopyPermissions(file, temporary.getFile());
    return temporary.overwriteTargetFileWithTemporary();
}
