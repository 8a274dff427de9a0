/*
 * Turns lesson scripts into a single HTML page: a fixed style head, the logo inlined as a base64
 * data URI, then one chapter div per lesson. ChapterBody sorts each lesson line into an escaped
 * prose or code div. BuildManual assembles the string in memory, and ExportManual writes it out
 * with stdio.
 */
#include "ManualExport.h"

#include "Logo.h"

#include <cstddef>
#include <cstdio>

namespace
{
const char* const kManualFileName = "brambold-manual.html";

const char* const kHead = "<html><head><style>\r\n"
                          "body { width: 800px; margin-left: auto; margin-right: auto; }\r\n"
                          ".chapter { margin-top: 20px; margin-bottom: 20px; background-color: "
                          "#f0f0f0; padding: 10pt; }\r\n"
                          ".text {font-family: consolas, courier new; white-space: pre; font-size: "
                          "10pt; display:block; }\r\n"
                          ".code {font-family: consolas, courier new; white-space: pre; color: "
                          "#0000ff; margin-left: 30pt; font-size: 8pt; display:block; }\r\n"
                          "</style></head>\r\n<body>\r\n";
const char* const kLogoOpen = "<p style='text-align:center'><img src='data:image/png;base64,";
const char* const kLogoClose = "' /></p>";
const char* const kEmptyLine = "<div class='empty'>&nbsp;</div>\r\n";
const char* const kClosing = "\r\n</body></html>";

// Standard base64: every three bytes become four alphabet characters, and a final group of one or
// two bytes is padded with '='. For size 4 the reserve is (4+2)/3*4 = 8; the second group has left
// = 1, so it yields two characters and "==".
std::string Base64(const unsigned char* data, std::size_t size)
{
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (std::size_t i = 0; i < size; i += 3)
    {
        const std::size_t left = size - i;
        // Bytes past the end count as zero, so the top sextets of a short group still come out
        // right.
        const unsigned long bits = (static_cast<unsigned long>(data[i]) << 16) |
                                   (left > 1 ? static_cast<unsigned long>(data[i + 1]) << 8 : 0) |
                                   (left > 2 ? static_cast<unsigned long>(data[i + 2]) : 0);
        out += alphabet[(bits >> 18) & 63];
        out += alphabet[(bits >> 12) & 63];
        out += left > 1 ? alphabet[(bits >> 6) & 63] : '=';
        out += left > 2 ? alphabet[bits & 63] : '=';
    }
    return out;
}

// Lessons talk about "<expression>" and the like: escape what a browser
// would otherwise take for markup.
void AppendEscaped(std::string& out, const std::string& text)
{
    for (char c : text)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
}

void AppendLine(std::string& body, const char* divClass, const std::string& line)
{
    body += "<div class='";
    body += divClass;
    body += "'>";
    AppendEscaped(body, line);
    body += "</div>\r\n";
}

// One output line per lesson line: "//" lines (minus the slashes and one
// space) are prose, other non-empty lines code. The leading empty line of a
// lesson writes nothing.
std::string ChapterBody(const char* scriptText)
{
    // Chooses how each character is consumed; a line is emitted only when its '\n' is read in
    // Prose or Code.
    enum class State
    {
        LineStart,
        OneSlash,
        ProseStart,
        Prose,
        Code
    };

    // The appended line end makes sure a last line without a newline is still emitted.
    const std::string text = std::string(scriptText) + "\r\n";
    std::string body;
    std::string line;
    State state = State::LineStart;
    bool firstEmptyLine = true;
    std::size_t i = 0;
    while (i < text.size())
    {
        const char c = text[i];
        // CR is dropped in every state, so CR LF and bare LF endings give the same output.
        if (c == '\r')
        {
            ++i;
            continue;
        }
        switch (state)
        {
        // Only the first empty line met in a lesson writes nothing, wherever it falls; every later
        // one writes kEmptyLine. A character that is neither '\n' nor '/' is not consumed here, so
        // Code reads it as the first character of its line.
        case State::LineStart:
            line.clear();
            if (c == '\n')
            {
                ++i;
                if (!firstEmptyLine)
                    body += kEmptyLine;
                firstEmptyLine = false;
            }
            else if (c == '/')
            {
                ++i;
                state = State::OneSlash;
            }
            else
                state = State::Code;
            break;
        case State::OneSlash:
            if (c == '/')
            {
                ++i;
                state = State::ProseStart;
            }
            else
                state = State::LineStart;
            break;
        // Drops at most one space; "//x" keeps the x and "//   x" keeps two spaces.
        case State::ProseStart:
            if (c == ' ')
                ++i;
            state = State::Prose;
            break;
        // For example, "// Hi" emits <div class='text'>Hi</div>, and an empty "//" line emits an
        // empty text div.
        case State::Prose:
        case State::Code:
            ++i;
            if (c == '\n')
            {
                AppendLine(body, state == State::Prose ? "text" : "code", line);
                state = State::LineStart;
            }
            else
                line += c;
            break;
        }
    }
    return body;
}
} // namespace

// With no lessons, the result is only the head, the logo and the closing.
std::string BuildManual(const std::vector<BUILT_IN_DOCUMENT>& lessons)
{
    std::string manual = kHead;
    manual += kLogoOpen;
    manual += Base64(logoPng, logoPngSize);
    manual += kLogoClose;
    for (const BUILT_IN_DOCUMENT& lesson : lessons)
    {
        manual += "<div class='chapter'>";
        manual += ChapterBody(lesson.scriptText);
        manual += "</div>";
    }
    manual += kClosing;
    return manual;
}

void ExportManual()
{
    const std::string manual = BuildManual(builtInLessons);
    // Binary mode writes the CR LF endings unchanged on every platform.
    std::FILE* file = std::fopen(kManualFileName, "wb");
    if (file == nullptr)
        return;
    std::fputs(manual.c_str(), file);
    std::fclose(file);
}

void ExportDocumentation()
{
    ExportManual();
}
