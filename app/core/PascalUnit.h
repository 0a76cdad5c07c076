// The Pascal component commands without the editor: the skeleton of a component unit, and class
// completion of the declaration on one line of such a unit (an empty method body, or a short property
// expanded into a field, a setter and its body). Lines are 0-based; -1 means not found.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pascalunit {

// The 29 lines of the unit declaring and registering class Name (with base Base), joined by CR LF with
// none after the last; empty when Name, Base or the unit name (Name without its first character) is.
std::string NewComponent(std::string_view Name, std::string_view Base);

// Upwards from From: the first line containing "class" and "=", with the text before its "=" trimmed.
int FindClassLine(const std::vector<std::string>& Lines, int From, std::string& ClassName);
// Downwards from From: the first line containing "private" ("protected").
int FindPrivateLine(const std::vector<std::string>& Lines, int From);
int FindProtectedLine(const std::vector<std::string>& Lines, int From);

// Completes the declaration on line Line. False, with Lines unchanged, when the unit lacks its class,
// "private", "protected" or "end." line, when they are out of order for the edit, when the line
// declares neither a method nor a short property "property Name: Type;" (Type one identifier, dotted
// or not), or when it is not a line of the class. Declaration, when given, receives the index the
// declaration's line has afterwards (lines put in above it move it down).
bool AutoComplete(std::vector<std::string>& Lines, int Line, int* Declaration = nullptr);

} // namespace pascalunit
