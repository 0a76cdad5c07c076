// The string library: attributes, case-insensitive searches, Base64, a keyed cipher, a string hash,
// word lists with set operations, block templates, the Easter date and folder listings (8-bit text).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/CaseSearch.h"
#include "platform/core/Colors.h"
#include "platform/core/DateTime.h"

class TStrings;

// Positions are 1-based; 0 means "not found". Every search gives 0 for an empty Sub or S and when Sub
// does not fit; PosStr and BackPosText also for a start outside 1..Length(S)+1, while PosText (and so
// PosTextUnescaped) takes a start below 1 as 1. None reads outside its strings.
// Case-insensitive searches compare through the code page's upper-case table (PosText, CaseSearch.h).
// Routines whose work grows with their input make the interrupt check (platform/core/Interrupt.h) every
// few thousand words or few hundred kilobytes; stopped so, they change nothing they were given.

// The whole file's bytes; raises the stream's open error when the file cannot be opened.
std::string FileToString(const std::string& FileName);

// Out += S in pieces with the interrupt check between them; where Out has no room, the room is made and
// what Out holds moved into it piece by piece too. Stopped so, Out may hold part of S.
void AppendChecked(std::string& Out, std::string_view S);

// First exact occurrence of Sub in S beginning at or after Start.
int PosStr(std::string_view Sub, std::string_view S, int Start = 1) noexcept;
// First case-insensitive occurrence from Start that is not directly preceded by Esc.
int PosTextUnescaped(int Start, std::string_view S, std::string_view Sub, char Esc) noexcept;
// Last case-insensitive occurrence that begins before From (From at most Length(S)+1).
int BackPosText(int From, std::string_view Sub, std::string_view S);
// Last case-insensitive occurrence of Sub in S.
int LastPosText(std::string_view Sub, std::string_view S);
// The work of the backward searches (BackPosText, LastPosText and the routines built on them) on this
// thread so far: every start tried and every character compared after a first one. Tests compare it
// between sizes of text.
std::uint64_t BackSearchWork() noexcept;

// S without Ch; the character following a removed Ch is kept as it is, so a doubled Ch leaves one.
std::string StripChar(std::string_view S, char Ch);
// The text before the first "=", or S when it has none.
std::string NamePart(std::string_view S);

// Value of Name="..." (found case-insensitively, with no word-boundary check); "~~" reads as CR LF.
std::string GetAttribute(std::string_view S, std::string_view Name);
// Replaces the value of Name="...", or appends ` Name="Value"`; S stays unchanged when the value has
// no closing quote.
void SetAttribute(std::string& S, std::string_view Name, std::string_view Value);

// ASCII letters inside tags changed to upper or lower case; text and <!-- comments --> untouched.
std::string UppercaseHTMLTags(std::string_view S);
std::string LowercaseHTMLTags(std::string_view S);

// "#rrggbb" to $00bbggrr; 0 for any other text.
TColor HTMLColorToColor(std::string_view S) noexcept;

std::string Base64Encode(std::string_view S);
// Raises Exception "Base64: Incorrect string format" when the length is not a multiple of 4. Characters
// outside the alphabet decode as 63.
std::string Base64Decode(std::string_view S);

// The keyed cipher: O[i] = S[i] xor byte 1 of Key; Key = (Key + ciphertext byte) * C1 + C2 (mod 2^32).
std::string EncryptString(std::string_view S, std::uint32_t Key, std::uint32_t C1, std::uint32_t C2);
std::string DecryptString(std::string_view S, std::uint32_t Key, std::uint32_t C1, std::uint32_t C2);
std::string EncryptToBase64(std::string_view S, std::uint32_t Key, std::uint32_t C1, std::uint32_t C2);
std::string DecryptFromBase64(std::string_view S, std::uint32_t Key, std::uint32_t C1, std::uint32_t C2);

// H = S[1]; H = H xor (S[i] * H) for the rest; 0 for an empty S.
std::uint32_t StringHash(std::string_view S);

// Word lists: words separated by blanks, a word with blanks in double quotes.
void ListSplit(std::string_view S, TStrings& List);
std::string ListJoin(const TStrings& List);
int ListCount(std::string_view S);
std::string ListFirst(std::string_view S);
std::string ListLast(std::string_view S);
// Word Index (0-based); empty past the end; raises EListError for a negative Index.
std::string ListItem(std::string_view S, int Index);
std::string ListRotateRight(std::string_view S);
std::string ListRotateLeft(std::string_view S);
// Sorted without regard to case.
std::string ListSort(std::string_view S);
// B's words then A's, each once (case-insensitive); A joined when B is empty.
std::string ListUnion(std::string_view A, std::string_view B);
// The words of B (repeats included) that occur in A.
std::string ListIntersect(std::string_view A, std::string_view B);
// A less one occurrence for every word of B.
std::string ListDifference(std::string_view A, std::string_view B);

// S with the last case-insensitive occurrence of Old replaced by New.
std::string ReplaceLastText(std::string_view S, std::string_view Old, std::string_view New);

// Block templates: {begin:name}body{end:name} defines a block, {block:name} marks its use.
// Inserts the body before the last {block:Name} (the marker stays); false when a piece is missing.
bool ExpandBlock(std::string& S, std::string_view Name);
// Removes every block definition; an unterminated one is left as it stands.
std::string RemoveBlocks(std::string_view S);
// Removes every "{...}"; a "{" without a "}" after it is left as it stands.
std::string StripBraces(std::string_view S);

// Easter Sunday of the Gregorian calendar; raises EConvertError for a year outside 1..9999.
TDateTime EasterDate(int Year);

// Appends Dir + name for every entry of Dir matching Mask that has the archive attribute (plain files;
// folders never). Dir is used unchanged, so it ends with the separator.
void ListFiles(const std::string& Dir, const std::string& Mask, TStrings& List);
