/*
 * Answers whether a whole word is in one of the language's keyword sets, comparing
 * case-sensitively against fixed lists. Command and output words come from FindCommandWord, and an
 * output word is a command whose item kind carries KIND_SAMPLE.
 */
#include "compiler/Keywords.h"

#include <initializer_list>

#include "model/ItemKinds.h"

namespace
{

bool IsOneOf(std::string_view word, std::initializer_list<std::string_view> set)
{
    for (std::string_view entry : set)
        if (word == entry)
            return true;
    return false;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool IsLabelKeyword(std::string_view word)
{
    return IsOneOf(word, {"@loop", "@release"});
}

bool IsCommandKeyword(std::string_view word)
{
    return FindCommandWord(word) != nullptr;
}

bool IsOutputKeyword(std::string_view word)
{
    const ITEM_KIND* kind = FindCommandWord(word);
    return kind != nullptr && (kind->flags & KIND_SAMPLE) != 0;
}

bool IsConditionKeyword(std::string_view word)
{
    return IsOneOf(word, {"dur", "if", "while"});
}

bool IsBoxPropertyKeyword(std::string_view word)
{
    return IsOneOf(word, {"maxinst", "group"});
}

bool IsMathFunctionKeyword(std::string_view word)
{
    return IsOneOf(word, {"sin2pi", "nfreq", "period", "nper"});
}

bool IsNoteName(std::string_view word)
{
    // Accepts a note letter, an optional '#' or 'b', an optional '-', then one or more digits and
    // nothing else. "Bb3" and "c-1" pass; "Cb" fails because no digit follows the accidental.
    size_t i = 0;
    if (word.empty() || std::string_view("cdefgabCDEFGAB").find(word[0]) == std::string_view::npos)
        return false;
    ++i;
    if (i < word.size() && (word[i] == '#' || word[i] == 'b'))
        ++i;
    if (i < word.size() && word[i] == '-')
        ++i;
    if (i == word.size())
        return false;
    for (; i < word.size(); ++i)
        if (!IsDigit(word[i]))
            return false;
    return true;
}
