/*
 * Builds boxList as a JSON array with one object per box, holding its Name and, when the box has
 * parameter letters, a Parameters array of one-character strings. When any box is marked as shown
 * in the panel, only those boxes are listed.
 */
#include "Engine.h"

#include <cstdio>

#include "model/Box.h"

namespace
{
// A JSON string body: quote, backslash and control bytes escaped, so the
// list stays valid whatever bytes a name or parameter letter holds.
void AppendEscaped(std::string& out, const std::string& text)
{
    for (const char c : text)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += c;
        }
        else if (byte < 0x20)
        {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        }
        else
        {
            out += c;
        }
    }
}
} // namespace

void CEngine::BuildBoxList()
{
    // Cleared first, so a list too long for the buffer leaves boxList empty rather than stale.
    boxList.clear();
    std::string text = "[";
    bool first = true;
    for (const auto& entry : boxes)
    {
        const CBox* box = entry.second;
        if (anyBoxShownInPanel && !box->shownInPanel)
            continue;
        // Skipped boxes leave first unchanged, so no comma ever comes before the first listed
        // entry.
        if (!first)
            text += ",";
        first = false;
        text += "\n  { \"Name\": \"";
        AppendEscaped(text, box->name);
        text += "\" ";
        if (!box->parameters.empty())
        {
            text += ", \"Parameters\": [ ";
            for (size_t i = 0; i < box->parameters.size(); ++i)
            {
                if (i > 0)
                    text += ", ";
                text += "\"";
                AppendEscaped(text, std::string(1, box->parameters[i]));
                text += "\"";
            }
            text += " ] ";
        }
        text += "}";
    }
    text += "\n]\n";
    // Only text strictly shorter than kBoxListBufferSize is kept.
    if (text.size() < static_cast<size_t>(kBoxListBufferSize))
        boxList = text;
}
