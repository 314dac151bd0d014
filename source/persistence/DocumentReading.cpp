#include "DocumentReading.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace documentReading
{
namespace
{
// Our documents are at most three elements deep (USER_PRESETS / PRESET / PARAM) and our JSON
// is one object; the framework's parsers recurse once per level, so a few megabytes of
// opening brackets would otherwise exhaust the stack.
constexpr int maximumNestingDepth = 16;

// The framework's integer reader overflows from 19 significant digits on, its exponent
// reader from 10; anything with more digits than these is rewritten before parsing.
constexpr int maximumIntegerDigits = 18;
constexpr int maximumExponentDigits = 6;

void appendUtf8 (std::string& out, juce::uint32 codePoint)
{
    if (codePoint < 0x80)
    {
        out += (char) codePoint;
    }
    else if (codePoint < 0x800)
    {
        out += (char) (0xc0 | (codePoint >> 6));
        out += (char) (0x80 | (codePoint & 0x3f));
    }
    else if (codePoint < 0x10000)
    {
        out += (char) (0xe0 | (codePoint >> 12));
        out += (char) (0x80 | ((codePoint >> 6) & 0x3f));
        out += (char) (0x80 | (codePoint & 0x3f));
    }
    else
    {
        out += (char) (0xf0 | (codePoint >> 18));
        out += (char) (0x80 | ((codePoint >> 12) & 0x3f));
        out += (char) (0x80 | ((codePoint >> 6) & 0x3f));
        out += (char) (0x80 | (codePoint & 0x3f));
    }
}

// Text from the XML library, which passes character references such as &#xD800; through as
// malformed UTF-8: decoded the same careful way as the bytes of a file.
juce::String textFromLibrary (const pugi::char_t* text)
{
    return textFromUtf8 (text, std::strlen (text));
}

// The element tree of the framework for a parsed element, or null when it nests deeper than
// any document of ours or carries a name the framework's elements cannot hold. The library
// has already refused everything that is not well-formed.
std::unique_ptr<juce::XmlElement> elementFromNode (const pugi::xml_node& node, int depth)
{
    const auto tagName = textFromLibrary (node.name());

    if (depth > maximumNestingDepth || ! juce::XmlElement::isValidXmlName (tagName))
        return {};

    auto element = std::make_unique<juce::XmlElement> (tagName);

    for (const auto& attribute : node.attributes())
    {
        const auto name = textFromLibrary (attribute.name());

        if (! juce::XmlElement::isValidXmlName (name))
            return {};

        // The first of repeated attributes counts, as in the framework's own reader.
        if (! element->hasAttribute (name))
            element->setAttribute (name, textFromLibrary (attribute.value()));
    }

    for (const auto& child : node.children())
    {
        if (child.type() == pugi::node_element)
        {
            auto childElement = elementFromNode (child, depth + 1);

            if (childElement == nullptr)
                return {};

            element->addChildElement (childElement.release());
        }
        else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
        {
            element->addTextElement (textFromLibrary (child.value()));
        }
    }

    return element;
}

// UTF-16 after its byte-order mark as text, ending at the first zero character; an unpaired
// surrogate or a dangling last byte becomes U+FFFD.
juce::String textFromUtf16 (const juce::uint8* bytes, size_t numBytes, bool bigEndian)
{
    const auto unitAt = [&] (size_t i)
    {
        return (juce::uint32) (bigEndian ? (bytes[i] << 8) | bytes[i + 1] : bytes[i] | (bytes[i + 1] << 8));
    };

    std::string utf8;

    for (size_t i = 2; i < numBytes; i += 2)
    {
        if (i + 1 >= numBytes)
        {
            appendUtf8 (utf8, 0xfffd);
            break;
        }

        auto codePoint = unitAt (i);

        if (codePoint == 0)
            break;

        if (codePoint >= 0xd800 && codePoint <= 0xdbff && i + 3 < numBytes
            && unitAt (i + 2) >= 0xdc00 && unitAt (i + 2) <= 0xdfff)
        {
            codePoint = 0x10000 + ((codePoint - 0xd800) << 10) + (unitAt (i + 2) - 0xdc00);
            i += 2;
        }
        else if (codePoint >= 0xd800 && codePoint <= 0xdfff)
        {
            codePoint = 0xfffd;
        }

        appendUtf8 (utf8, codePoint);
    }

    return juce::String::fromUTF8 (utf8.c_str(), (int) utf8.size());
}

bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

// Appends the number literal at p (digits, fraction, exponent, in the framework's reading)
// to literal and moves p past it. Reports whether it holds more significant digits than
// the framework's readers can take.
bool readNumberLiteral (juce::String::CharPointerType& p, juce::String& literal)
{
    auto start = p;
    int significantIntegerDigits = 0;

    while (isDigit (*p))
    {
        if (significantIntegerDigits > 0 || *p != '0')
            ++significantIntegerDigits;
        ++p;
    }

    if (*p == '.')
    {
        ++p;
        while (isDigit (*p))
            ++p;
    }

    int significantExponentDigits = 0;

    if (*p == 'e' || *p == 'E')
    {
        auto exponent = p + 1;

        if (*exponent == '+' || *exponent == '-')
            ++exponent;

        if (isDigit (*exponent))
        {
            p = exponent;

            while (isDigit (*p))
            {
                if (significantExponentDigits > 0 || *p != '0')
                    ++significantExponentDigits;
                ++p;
            }
        }
    }

    literal = juce::String (start, p);
    return significantIntegerDigits > maximumIntegerDigits
        || significantExponentDigits > maximumExponentDigits;
}

// The same value in a form the framework's JSON parser reads without overflow.
juce::String safeNumberLiteral (const juce::String& literal)
{
    const auto value = leadingNumber (literal);

    if (std::isinf (value))
        return "1e400"; // read back as infinity

    return juce::String (value, 15, true);
}

// False when the nesting is too deep for the framework's recursive parser; otherwise
// safeText is the text with the risky number literals rewritten.
bool makeSafeForJsonParser (const juce::String& text, juce::String& safeText)
{
    juce::MemoryOutputStream out;
    auto p = text.getCharPointer();
    auto copiedUpTo = p;
    bool rewritten = false;
    int depth = 0;

    while (! p.isEmpty())
    {
        const auto c = *p;

        if (c == '"' || c == '\'')
        {
            ++p;
            while (! p.isEmpty() && *p != c)
            {
                if (*p == '\\' && ! (p + 1).isEmpty())
                    ++p;
                ++p;
            }

            if (! p.isEmpty())
                ++p;

            continue;
        }

        if (c == '[' || c == '{')
        {
            if (++depth > maximumNestingDepth)
                return false;
        }
        else if (c == ']' || c == '}')
        {
            depth = juce::jmax (0, depth - 1);
        }
        else if (c == '-' && ! isDigit (*(p + 1).findEndOfWhitespace()))
        {
            // The framework's parser takes whatever follows a minus sign (after white
            // space) as the first digit of a number: a letter there and a run of digits
            // after it overflow its integer. Such a text is not JSON anyway.
            return false;
        }
        else if (isDigit (c))
        {
            const auto literalStart = p;
            juce::String literal;

            if (readNumberLiteral (p, literal))
            {
                out << juce::String (copiedUpTo, literalStart) << safeNumberLiteral (literal);
                copiedUpTo = p;
                rewritten = true;
            }

            continue;
        }

        ++p;
    }

    if (rewritten)
    {
        out << juce::String (copiedUpTo, p);
        safeText = out.toString();
    }
    else
    {
        safeText = text;
    }

    return true;
}
} // namespace

juce::String textFromUtf8 (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    size_t i = 0;

    if (numBytes >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        i = 3;

    std::string utf8;
    utf8.reserve (numBytes - i);

    while (i < numBytes && bytes[i] != 0)
    {
        const juce::uint32 lead = bytes[i];

        if (lead < 0x80)
        {
            utf8 += (char) lead;
            ++i;
            continue;
        }

        int extraBytes = 0;
        juce::uint32 codePoint = 0, smallest = 0;

        if ((lead & 0xe0) == 0xc0)
        {
            extraBytes = 1;
            codePoint = lead & 0x1f;
            smallest = 0x80;
        }
        else if ((lead & 0xf0) == 0xe0)
        {
            extraBytes = 2;
            codePoint = lead & 0x0f;
            smallest = 0x800;
        }
        else if ((lead & 0xf8) == 0xf0)
        {
            extraBytes = 3;
            codePoint = lead & 0x07;
            smallest = 0x10000;
        }

        bool valid = extraBytes > 0;

        for (int k = 1; valid && k <= extraBytes; ++k)
        {
            if (i + (size_t) k >= numBytes || (bytes[i + (size_t) k] & 0xc0) != 0x80)
                valid = false;
            else
                codePoint = (codePoint << 6) | (bytes[i + (size_t) k] & 0x3f);
        }

        valid = valid && codePoint >= smallest && codePoint <= 0x10ffff
             && ! (codePoint >= 0xd800 && codePoint <= 0xdfff);

        if (valid)
        {
            appendUtf8 (utf8, codePoint);
            i += (size_t) extraBytes + 1;
        }
        else
        {
            appendUtf8 (utf8, 0xfffd);
            ++i;
        }
    }

    return juce::String::fromUTF8 (utf8.c_str(), (int) utf8.size());
}

bool readTextFile (const juce::File& file, juce::String& text)
{
    if (! file.existsAsFile())
        return false;

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return false;

    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    const auto size = bytes.getSize();

    if (size >= 2 && ((data[0] == 0xff && data[1] == 0xfe) || (data[0] == 0xfe && data[1] == 0xff)))
        text = textFromUtf16 (data, size, data[0] == 0xfe);
    else
        text = textFromUtf8 (data, size);

    return true;
}

std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text)
{
    // Escapes and CDATA sections are read; processing instructions, comments and the XML
    // declaration are skipped wherever they stand. The document type is kept in the tree
    // only so that it can be refused below: our documents never declare one.
    constexpr auto options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_doctype;

    pugi::xml_document document;
    const auto* utf8 = text.toRawUTF8();

    if (! document.load_buffer (utf8, std::strlen (utf8), options, pugi::encoding_utf8))
        return {};

    for (const auto& node : document.children())
        if (node.type() == pugi::node_doctype)
            return {};

    const auto root = document.document_element();

    if (root.empty())
        return {};

    return elementFromNode (root, 1);
}

juce::var parseJson (const juce::String& text)
{
    juce::String safeText;

    if (! makeSafeForJsonParser (text, safeText))
        return {};

    juce::var result;

    if (juce::JSON::parse (safeText, result).failed())
        return {};

    return result;
}

double leadingNumber (const juce::String& text)
{
    // The framework's reader copies at most 18 significant digits and counts the rest, so
    // only the exponent needs taming: more than six significant digits are replaced by
    // 999999, which still reads as infinity or zero.
    auto p = text.getCharPointer().findEndOfWhitespace();
    const auto literalStart = p;

    if (*p == '-' || *p == '+')
        ++p;

    if (! isDigit (*p) && *p != '.')
    {
        auto special = literalStart; // "nan", "inf", or no number at all
        return juce::CharacterFunctions::readDoubleValue (special);
    }

    while (isDigit (*p))
        ++p;

    if (*p == '.')
    {
        ++p;
        while (isDigit (*p))
            ++p;
    }

    auto tamed = juce::String (literalStart, p);

    if (*p == 'e' || *p == 'E')
    {
        auto exponent = p + 1;
        juce::String sign;

        if (*exponent == '+' || *exponent == '-')
            sign = juce::String::charToString (exponent.getAndAdvance());

        if (isDigit (*exponent))
        {
            while (*exponent == '0')
                ++exponent;

            auto digitsStart = exponent;
            int digits = 0;

            while (isDigit (*exponent))
            {
                ++digits;
                ++exponent;
            }

            const auto exponentDigits = digits > maximumExponentDigits ? juce::String ("999999")
                                                                       : juce::String (digitsStart, exponent);
            tamed << "e" << sign << (exponentDigits.isEmpty() ? juce::String ("0") : exponentDigits);
        }
    }

    auto tamedPointer = tamed.getCharPointer();
    return juce::CharacterFunctions::readDoubleValue (tamedPointer);
}

juce::int64 leadingInteger (const juce::String& text)
{
    constexpr auto limit = std::numeric_limits<juce::int64>::max();
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';

    if (negative)
        ++p;

    juce::int64 value = 0;

    for (; isDigit (*p); ++p)
    {
        const auto digit = (juce::int64) (*p - '0');

        if (value > (limit - digit) / 10)
            return negative ? -limit : limit;

        value = value * 10 + digit;
    }

    return negative ? -value : value;
}
} // namespace documentReading
