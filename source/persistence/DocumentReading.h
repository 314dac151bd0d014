#pragma once

#include <JuceHeader.h>

// Reading the documents that persist: the user presets file, the editor size file and the
// host's state block. Their bytes come from disk or from a host and may be anything, so
// everything here is written for hostile input: no read past the data, no integer overflow,
// no unbounded recursion.
namespace documentReading
{
// UTF-8 bytes as text, ending at the first zero byte. A leading byte-order mark is skipped
// and every malformed sequence becomes U+FFFD, so nothing is read beyond numBytes.
juce::String textFromUtf8 (const void* data, size_t numBytes);

// The whole file as text, in UTF-8 or, after a byte-order mark, UTF-16 of either byte order;
// false when it is not a readable file.
bool readTextFile (const juce::File& file, juce::String& text);

// Parses an XML document with a parser made for untrusted input and returns it as the
// framework's element tree. Refused (null): malformed text, a document type declaration
// (our documents never carry one, and its entities are not expanded), and elements nested
// deeper than any document of ours.
std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text);

// Parses JSON with the framework's parser, after refusing nesting deeper than any document of
// ours and rewriting number literals whose digits would overflow that parser's integers.
// A void var when refused or malformed.
juce::var parseJson (const juce::String& text);

// The leading decimal number of a text, as the framework reads it (leading white space,
// sign, digits, fraction, exponent; 0 when the text does not start with a number), without
// the overflow the framework's reader has on exponents of ten or more digits.
double leadingNumber (const juce::String& text);

// The leading integer of a text, as the framework reads it (leading white space and an
// optional minus sign; 0 when there are no digits), saturated at the 64-bit limits.
juce::int64 leadingInteger (const juce::String& text);
} // namespace documentReading
