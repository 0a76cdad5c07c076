// XML filter paths: filters built from steps, their conditions, and selection (with "//" deep search).
#include <array>
#include <memory>

#include "platform/core/DateTime.h"
#include "platform/core/Interrupt.h"
#include "platform/core/PasString.h"
#include "script/tavXMLTree.h"

namespace script {
namespace {

std::string_view TrimView(std::string_view s)
{
    // Any byte up to the blank, control characters included, counts as white space at either end.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

// A number written with the user's decimal separator (FormatSettings.DecimalSeparator), so the same
// filter can answer differently where the separator differs.
bool LocaleNumber(std::string_view s, double& value)
{
    // With a separator other than '.', any '.' makes the text no number, and the separator is
    // turned into '.' before parsing. With ',' as separator, "3,5" is parsed as "3.5" while "3.5"
    // fails, so a numeric comparison on it is false.
    const char separator = FormatSettings.DecimalSeparator;
    if (separator == '.')
        return TryStrToFloat(s, value);
    std::string t(s);
    for (char& c : t) {
        if (c == '.')
            return false;
        if (c == separator)
            c = '.';
    }
    return TryStrToFloat(t, value);
}

// Operator texts in the order they are searched, with their codes.
struct Operator {
    std::string_view text;
    std::uint8_t code;
};
// The first text found in the condition decides, in this order, each matched with its surrounding
// blanks. Codes 5, 7, 9 and 11 compare as numbers and the rest as text, the even ones ignoring
// case, so " $ge$ " is numeric while " $ige$ " compares text.
constexpr std::array<Operator, 13> kOperators{{
    {" $ne$ ", 3},
    {" $ine$ ", 4},
    {" $ge$ ", 5},
    {" $ige$ ", 6},
    {" $gt$ ", 9},
    {" $igt$ ", 10},
    {" $le$ ", 7},
    {" $ile$ ", 8},
    {" $lt$ ", 11},
    {" $ilt$ ", 12},
    {" $eq$ ", 1},
    {" $ieq$ ", 2},
    {" = ", 1},
}};

bool Quote(char c) noexcept { return c == '"' || c == '\''; }

} // namespace

bool ParseFilterCondition(std::string_view text, TtavXMLFilterAtom& atom)
{
    // The atom is reset first, so nothing of its earlier content survives the parse.
    atom = TtavXMLFilterAtom();
    if (!text.empty() && text.front() == '@') {
        atom.attribute = 1;
        text.remove_prefix(1);
    }
    for (const Operator& op : kOperators) {
        const std::size_t at = text.find(op.text);
        if (at == std::string_view::npos)
            continue;
        atom.op = op.code;
        atom.name = std::string(TrimView(text.substr(0, at)));
        std::string_view value = TrimView(text.substr(at + op.text.size()));
        // One quote of either kind is dropped at each end, each end on its own. For example, "@id
        // = '7'" gives attribute 1, name "id", code 1 and value "7".
        if (!value.empty() && Quote(value.front()))
            value.remove_prefix(1);
        if (!value.empty() && Quote(value.back()))
            value.remove_suffix(1);
        atom.value = std::string(value);
        // An operator with an empty name or value on either side makes the condition fail.
        return !atom.name.empty() && !atom.value.empty();
    }
    // Without an operator the whole text, untrimmed, is the name with code 0, which Test passes
    // for any value: the condition only asks that the attribute or child exists.
    atom.name = std::string(text);
    return true;
}

bool TtavXMLFilterAtom::Test(const std::string& text) const
{
    switch (op) {
    case 0: return true;
    case 1: return text == value;
    case 2: return SameText(text, value);
    case 3: return text != value;
    case 4: return !SameText(text, value);
    case 6: return CompareText(text, value) >= 0;
    case 8: return CompareText(text, value) <= 0;
    case 10: return CompareText(text, value) > 0;
    case 12: return CompareText(text, value) < 0;
    default: break;
    }
    // Codes not handled above reach the numeric comparison; if either side does not parse, the
    // result is false.
    double a = 0, b = 0;
    if (!LocaleNumber(text, a) || !LocaleNumber(value, b))
        return false;
    switch (op) {
    case 5: return a >= b;
    case 7: return a <= b;
    case 9: return a > b;
    case 11: return a < b;
    default: return false;
    }
}

TtavXMLFilter::TtavXMLFilter(std::string_view step)
{
    // The name is everything before the first '['; without one there are no conditions.
    const std::size_t open = step.find('[');
    name = std::string(step.substr(0, open));
    if (open == std::string_view::npos)
        return;
    std::string_view rest = step.substr(open);
    for (;;) {
        rest = TrimView(rest);
        if (rest.empty())
            break;
        // Text between one ']' and the next '[' is skipped. The first unclosed, empty or
        // unparsable condition ends the list and keeps those before it, so "item[@id = 2][" gives
        // one condition.
        const std::size_t o = rest.find('[');
        const std::size_t c = o == std::string_view::npos ? std::string_view::npos : rest.find(']', o);
        if (c == std::string_view::npos)
            break;
        const std::string_view condition = rest.substr(o + 1, c - o - 1);
        rest.remove_prefix(c + 1);
        TtavXMLFilterAtom atom;
        if (condition.empty() || !ParseFilterCondition(condition, atom))
            break;
        conditions.push_back(std::move(atom));
    }
}

bool TtavXMLNode::MatchFilter(const TtavXMLFilter& filter) const
{
    // A step's name counts only when it has no conditions: "b[@id = 1]" takes any element with that id.
    if (filter.conditions.empty() && name != filter.name)
        return false;
    for (const TtavXMLFilterAtom& c : filter.conditions) {
        // Attribute "*" passes when any attribute's value passes Test, and fails on a node with no
        // attributes.
        if (c.attribute && c.name == "*") {
            bool any = false;
            for (const auto& a : attributes)
                if (c.Test(ValueString(a->value))) {
                    any = true;
                    break;
                }
            if (!any)
                return false;
        } else if (c.attribute) {
            const TtavXMLAttribute* a = FindAttribute(c.name);
            if (a == nullptr || !c.Test(ValueString(a->value)))
                return false;
        } else {
            // A condition without '@' tests the value of the first child element of that name.
            const TtavXMLNode* child = FindChild(c.name);
            if (child == nullptr || !c.Test(ValueString(child->value)))
                return false;
        }
    }
    return true;
}

// Selection walks with an explicit stack of frames, each a node and the place in the path it works
// on; the order of the results is the document order a recursive walk would give.
void TtavXMLNode::SelectNodes(std::string_view path, std::vector<TtavXMLNode*>& result)
{
    // Each place in the path has one step; its filter is built once.
    struct Place {
        bool deep = false;
        bool hasRest = false;
        std::size_t rest = 0; // where the rest begins ("//" kept)
        std::unique_ptr<TtavXMLFilter> filter;
    };
    // Places are indexed by the offset in the path where a step begins, one more than the path's
    // length so every rest offset fits; each is built on first use.
    std::vector<std::unique_ptr<Place>> places(path.size() + 1);
    const auto placeAt = [&](std::size_t at) -> const Place& {
        std::unique_ptr<Place>& p = places[at];
        if (p)
            return *p;
        p = std::make_unique<Place>();
        std::size_t base = at;
        // A step after "//" is deep: a child that fails its filter is searched in turn for the
        // same step.
        if (path.substr(at).starts_with("//")) {
            p->deep = true;
            base += 2;
        }
        const std::string_view t = path.substr(base);
        const std::size_t slash = t.find('/');
        p->filter = std::make_unique<TtavXMLFilter>(t.substr(0, slash));
        if (slash != std::string_view::npos) {
            // When the next slash is doubled the rest begins at it, keeping "//" for the next
            // place. For "a//b", place 0 has filter "a" and rest 1, and place 1 is deep with
            // filter "b". A trailing slash leaves hasRest false.
            const bool doubled = slash + 1 < t.size() && t[slash + 1] == '/';
            p->rest = base + slash + (doubled ? 0 : 1);
            p->hasRest = p->rest < path.size();
        }
        return *p;
    };
    struct Frame {
        TtavXMLNode* node;
        std::size_t at;
        std::size_t child;
    };
    std::vector<Frame> stack;
    // Only children are tested, never the node itself, so a node without children yields nothing.
    if (!children.empty())
        stack.push_back({this, 0, 0});
    for (std::size_t round = 1; !stack.empty(); ++round) {
        if (round % kCheckNodes == 0)
            core::CheckInterrupt();
        Frame& f = stack.back();
        if (f.child >= f.node->children.size()) {
            stack.pop_back();
            continue;
        }
        TtavXMLNode* c = f.node->children[f.child++].get();
        // The child index is advanced and at is copied before any push_back, which can move the
        // frames and leave f dangling.
        const std::size_t at = f.at;
        const Place& place = placeAt(at);
        // A node matching a step with a rest is descended into for the rest, and gives nothing if
        // it is a leaf. A node that matches a deep step is not searched further for that step.
        if (c->MatchFilter(*place.filter)) {
            if (!place.hasRest)
                result.push_back(c);
            else if (!c->children.empty())
                stack.push_back({c, place.rest, 0});
        } else if (place.deep && !c->children.empty()) {
            stack.push_back({c, at, 0});
        }
    }
}

} // namespace script
