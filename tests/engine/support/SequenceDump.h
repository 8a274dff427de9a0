#pragma once

// Prints compiled sequences as short texts, so tests can compare whole item
// lists at a glance.
//
// Items print as their command (sqr(4), pop(%a), call(note), end); operands
// print as the script writes them, plus the kind a compiled value has: a float
// bare (60), a folded integer with an i (i183), a text quoted ('abc'), a
// variable with its unit prefix (#%n). Expressions print fully bracketed,
// with prefix operators as #(...).

#include <cstdio>
#include <string>
#include <vector>

#include "model/Box.h"
#include "model/ExpressionNode.h"
#include "model/Sequence.h"

namespace sequence_dump
{
inline CSequence* FirstSequence(const CBox* box)
{
    return box == nullptr || box->sequences.empty() ? nullptr : box->sequences.begin()->second;
}

inline std::string VariableName(const CSequence& sequence, int32_t slot)
{
    for (const auto& entry : sequence.variables)
    {
        if (entry.second.slot == slot)
            return std::string("%") + static_cast<char>(entry.first);
    }
    return "%?" + std::to_string(slot);
}

inline std::string Number(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

inline std::string Value(const CSequence& sequence, const SCRIPT_VALUE& value)
{
    static const char* const prefixes[] = {"", "-", "~", "!", "@", "#"};
    const std::string prefix =
        value.unit >= 0 && value.unit <= UNIT_NOTE ? prefixes[value.unit] : "?";
    switch (value.kind)
    {
    case VALUE_FLOAT:
        return prefix + Number(value.floatValue);
    case VALUE_INTEGER:
        return prefix + "i" + std::to_string(value.intValue);
    case VALUE_STRING:
        return prefix + "'" + value.text + "'";
    case VALUE_LITERAL:
        return prefix + "\"" + value.literal + "\"";
    case VALUE_VARIABLE:
        return prefix + VariableName(sequence, value.slot);
    default:
        return "?";
    }
}

inline std::string Expression(const CSequence& sequence, const EXPRESSION_NODE* node)
{
    if (node == nullptr)
        return "null";
    auto binary = [&](const char* op) {
        return "(" + Expression(sequence, node->left) + op + Expression(sequence, node->right) +
               ")";
    };
    auto prefix = [&](const char* op)
    { return std::string(op) + "(" + Expression(sequence, node->left) + ")"; };
    switch (node->type)
    {
    case NODE_VALUE:
        return Value(sequence, node->value);
    case NODE_RANDOM:
        return "?";
    case NODE_ADD:
        return binary("+");
    case NODE_SUBTRACT:
        return binary("-");
    case NODE_MULTIPLY:
        return binary("*");
    case NODE_DIVIDE:
        return binary("/");
    case NODE_MODULO:
        return binary("\\");
    case NODE_WRAP:
        return prefix("\\\\");
    case NODE_FLOOR:
        return prefix("_");
    case NODE_NEGATE:
        return prefix("-");
    case NODE_SECONDS:
        return prefix("~");
    case NODE_BEATS:
        return prefix("!");
    case NODE_HERTZ:
        return prefix("@");
    case NODE_NOTE:
        return prefix("#");
    default:
        return prefix(("node" + std::to_string(node->type)).c_str());
    }
}

inline std::string CalledBox(const CSequence& sequence, const CBox* box)
{
    for (const auto& entry : sequence.nestedBoxes)
    {
        if (entry.second == box)
            return "{" + std::to_string(entry.first) + "}";
    }
    return box != nullptr ? box->name : "null";
}

inline std::string Item(const CSequence& sequence, const SEQUENCE_ITEM& item)
{
    if (item.type == ITEM_CALL)
        return "call(" + CalledBox(sequence, item.box) + ")";
    if (item.type == ITEM_ASSIGN)
        return "assign(" + Value(sequence, item.value) + "=" +
               Expression(sequence, item.expression.get()) + ")";
    const ITEM_KIND* kind = FindItemKind(item.type);
    if (kind == nullptr)
        return "item" + std::to_string(item.type);
    switch (kind->operand)
    {
    case OPERAND_NONE:
        return std::string(kind->name);
    case OPERAND_EXPRESSION:
        return std::string(kind->name) + "(" + Expression(sequence, item.expression.get()) + ")";
    case OPERAND_VALUE:
    case OPERAND_VARIABLE:
    case OPERAND_SPAWN_TARGET:
        break;
    }
    return std::string(kind->name) + "(" + Value(sequence, item.value) + ")";
}

// Every item, separated by blanks.
inline std::string Items(const CSequence* sequence)
{
    if (sequence == nullptr)
        return "no sequence";
    std::string text;
    for (const SEQUENCE_ITEM& item : sequence->items)
        text += (text.empty() ? "" : " ") + Item(*sequence, item);
    return text;
}

// Like Items, but a call with the pushes right before it prints as one
// name(first, second) and the end item is left out: the form in which
// parameter squashing is easiest to read.
inline std::string Calls(const CSequence* sequence)
{
    if (sequence == nullptr)
        return "no sequence";
    std::string text;
    std::vector<std::string> pushes;
    for (const SEQUENCE_ITEM& item : sequence->items)
    {
        std::string entry;
        if (item.type == ITEM_PUSH)
        {
            pushes.push_back(Expression(*sequence, item.expression.get()));
            continue;
        }
        if (item.type == ITEM_CALL)
        {
            entry = CalledBox(*sequence, item.box) + "(";
            for (size_t i = 0; i < pushes.size(); ++i)
                entry += (i == 0 ? "" : ",") + pushes[i];
            entry += ")";
            pushes.clear();
        }
        else if (item.type == ITEM_END)
        {
            continue;
        }
        else
        {
            entry = Item(*sequence, item);
        }
        text += (text.empty() ? "" : " ") + entry;
    }
    return text;
}
} // namespace sequence_dump
