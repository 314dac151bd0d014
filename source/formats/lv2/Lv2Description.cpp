// Writes the LV2 bundle's description from the parameter table and the factory programs:
//   vesk-lv2-description BUNDLE_FOLDER BINARY_NAME PLUGIN_URI VERSION MAKER WEBSITE EMAIL
// manifest.ttl names the plug-in, its editor and its presets; dsp.ttl the ports; presets.ttl
// one pset:Preset per factory program. Run at build time, so no name, range or default is
// ever written by hand.

#include "engine/ParameterTable.h"
#include "formats/lv2/Lv2Ports.h"
#include "persistence/FactoryPresets.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace
{
// The command-line arguments after the folder, in main's order. main escapes binary before any
// text is built from it.
struct Identity
{
    std::string binary, uri, version, maker, website, email;
};

// The shortest decimal text that reads back as the same float.
std::string number (float value)
{
    char text[64];
    // Tries 1 to 9 significant digits. Nine always round-trip a float, so text ends as the 9-digit
    // form if no shorter one matched. For example, 0.1f prints "0.1" at one digit and reads back
    // equal.
    for (int digits = 1; digits <= 9; ++digits)
    {
        std::snprintf (text, sizeof text, "%.*g", digits, static_cast<double> (value));
        if (std::strtof (text, nullptr) == value)
            break;
    }
    // For 100000.f, one digit gives "1e+05", which reads back exactly and already has an 'e', so
    // nothing is appended. For 1.0f, "1" becomes "1.0".
    std::string result (text);
    // Turtle reads "1" as an integer and "1e-05" as a double: both are fine for LV2, but a
    // decimal point keeps every value a decimal, as hosts expect of control ports.
    if (result.find_first_of (".e") == std::string::npos)
        result += ".0";
    return result;
}

// A port's value in the units the user sees, as text. The output trim is shown with its two
// decimals, so the stored offset leaves no rounding trace in the description.
std::string portNumber (ParameterIndex index, float plain)
{
    // Only the trim is converted with lv2ports::portValueFromPlain before printing. Every other
    // kind is printed as its plain value through number.
    if (describe (index).kind == ParameterKind::outputTrim)
    {
        char text[32];
        std::snprintf (text, sizeof text, "%.2f", static_cast<double> (lv2ports::portValueFromPlain (index, plain)));
        return text;
    }
    return number (plain);
}

// Only quote and backslash are escaped, so a"b becomes "a\"b".
std::string quoted (const std::string& text)
{
    std::string result = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            result += '\\';
        result += c;
    }
    return result + "\"";
}

// LV2 versions: the minor number carries the major, the micro number minor * 1000 + patch,
// so that 1.0.0 is 1.0, 1.0.2 is 1.2, 1.3.0 is 1.3000 and a later release always has the
// higher pair (hosts load the bundle with the highest one).
bool lv2Version (const std::string& version, int& minor, int& micro)
{
    int major = 0, minorPart = 0, patch = 0;
    char tail = 0;
    // Returns 3 only for exactly three numbers with nothing after them. The tail catches trailing
    // text: "1.2.3-rc" scans 4 fields and "1.2" only 2, and both are refused.
    if (std::sscanf (version.c_str(), "%d.%d.%d%c", &major, &minorPart, &patch, &tail) != 3
        || major < 0 || minorPart < 0 || patch < 0 || minorPart > 999 || patch > 999)
        return false;
    // For example, "2.5.17" gives minor 2 and micro 5 * 1000 + 17 = 5017.
    minor = major;
    micro = minorPart * 1000 + patch;
    return true;
}

// Shared by all three files. It ends with a blank line so the first subject stands apart.
const char* prefixes =
    "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n\n";

std::string presetUri (const Identity& identity, int program)
{
    // Programs are numbered from 1 here, so program 0 gets uri + presetSuffix + "1". manifest and
    // presets both call this, so their subjects match.
    return identity.uri + lv2ports::presetSuffix + std::to_string (program + 1);
}

std::string manifest (const Identity& identity)
{
    std::ostringstream out;
    // The plug-in entry points to dsp.ttl for its ports. The editor shares the same binary.
    out << prefixes
        << "<" << identity.uri << ">\n"
        << "\ta lv2:Plugin ;\n"
        << "\tlv2:binary <" << identity.binary << "> ;\n"
        << "\trdfs:seeAlso <dsp.ttl> .\n\n"
        << "<" << identity.uri << lv2ports::uiSuffix << ">\n"
        << "\ta ui:X11UI ;\n"
        << "\tlv2:binary <" << identity.binary << "> ;\n"
        << "\tlv2:extensionData ui:idleInterface , ui:resize ;\n"
        << "\tlv2:requiredFeature ui:idleInterface , ui:parent , <http://lv2plug.in/ns/ext/instance-access> ;\n"
        << "\tlv2:optionalFeature ui:resize , ui:touch , opts:options .\n";

    // Only each preset's name and its link to presets.ttl are written here; its port values and
    // state live in presets.ttl.
    for (int program = 0; program < numFactoryPresets; ++program)
        out << "\n<" << presetUri (identity, program) << ">\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo <" << identity.uri << "> ;\n"
            << "\trdfs:label " << quoted (factoryPresets[(size_t) program].name) << " ;\n"
            << "\trdfs:seeAlso <presets.ttl> .\n";
    return out.str();
}

void writeParameterPort (std::ostream& out, const ParameterDescription& row)
{
    // Writes a port's properties without its brackets: the caller opens and closes each port.
    // Default, minimum and maximum all go through portNumber, so the trim's three values share one
    // scale.
    out << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:index " << lv2ports::parameterPort (row.index) << " ;\n"
        << "\t\tlv2:symbol " << quoted (row.id) << " ;\n"
        << "\t\tlv2:name " << quoted (row.name) << " ;\n"
        << "\t\tlv2:default " << portNumber (row.index, row.defaultValue) << " ;\n"
        << "\t\tlv2:minimum " << portNumber (row.index, row.minimum) << " ;\n"
        << "\t\tlv2:maximum " << portNumber (row.index, row.maximum) << " ;\n";

    switch (row.kind)
    {
        case ParameterKind::decibels:
        case ParameterKind::outputTrim:
            out << "\t\tunits:unit units:db ;\n";
            break;
        case ParameterKind::proportion:
            out << "\t\tunits:unit units:coef ;\n";
            break;
        case ParameterKind::choice:
            out << "\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n";
            // Every choice-kind row gets the oversampling texts as its scale points. The text at
            // position n gets the value n.0, so the first is 0.0.
            for (std::size_t choice = 0; choice < oversamplingChoiceTexts.size(); ++choice)
                out << "\t\tlv2:scalePoint [ rdfs:label " << quoted (oversamplingChoiceTexts[choice])
                    << " ; rdf:value " << choice << ".0 ] ;\n";
            break;
        case ParameterKind::toggle:
            out << "\t\tlv2:portProperty lv2:integer , lv2:toggled , lv2:enumeration ;\n"
                << "\t\tlv2:scalePoint [ rdfs:label \"Off\" ; rdf:value 0.0 ] ;\n"
                << "\t\tlv2:scalePoint [ rdfs:label \"On\" ; rdf:value 1.0 ] ;\n";
            break;
    }
}

// A switch the host itself sets (its bypass, its offline flag), hidden from generic controls.
void writeHostFlagPort (std::ostream& out, uint32_t index, const char* symbol, const char* name,
                        const char* designation, int defaultValue)
{
    // Closes with "] , [", so another port must follow. In dsp the latency port comes after both
    // flag ports. The default is written as a bare integer.
    out << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:index " << index << " ;\n"
        << "\t\tlv2:symbol \"" << symbol << "\" ;\n"
        << "\t\tlv2:name \"" << name << "\" ;\n"
        << "\t\tlv2:designation " << designation << " ;\n"
        << "\t\tlv2:default " << defaultValue << " ;\n\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 1 ;\n"
        << "\t\tlv2:portProperty lv2:toggled , lv2:integer , lv2:connectionOptional , pprop:notOnGUI ;\n"
        << "\t] , [\n";
}

// The audio ports as one stereo input and one stereo output, left and right, as the first
// release described them: hosts lay out their buses and channels from these.
const char* const channelDesignations[] = { "pg:left", "pg:right" };

std::string dsp (const Identity& identity, int minor, int micro)
{
    std::ostringstream out;
    // The port list opens with "[" and each port is closed by "] , [" (the meters open theirs
    // instead). lv2:index, not the order in the text, gives the port's number.
    out << prefixes
        << "<" << identity.uri << ":input_group_1>\n"
        << "\ta pg:InputGroup , pg:StereoGroup ;\n"
        << "\tlv2:name \"Input\" ;\n"
        << "\tlv2:symbol \"input_group_1\" .\n\n"
        << "<" << identity.uri << ":output_group_1>\n"
        << "\ta pg:OutputGroup , pg:StereoGroup ;\n"
        << "\tlv2:name \"Output\" ;\n"
        << "\tlv2:symbol \"output_group_1\" .\n\n"
        << "<" << identity.uri << ">\n"
        << "\ta lv2:Plugin , lv2:DistortionPlugin ;\n"
        << "\tdoap:name \"Vesk Q84D\" ;\n"
        << "\trdfs:comment \"Optical saturator\" ;\n"
        << "\tdoap:revision " << quoted (identity.version) << " ;\n"
        << "\tlv2:minorVersion " << minor << " ;\n"
        << "\tlv2:microVersion " << micro << " ;\n"
        << "\tdoap:maintainer [ foaf:name " << quoted (identity.maker)
        << " ; foaf:homepage <" << identity.website << "> ; foaf:mbox <" << identity.email << "> ] ;\n"
        << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , bufs:boundedBlockLength ;\n"
        << "\topts:supportedOption bufs:maxBlockLength , bufs:nominalBlockLength ;\n"
        << "\tlv2:extensionData state:interface ;\n"
        << "\tui:ui <" << identity.uri << lv2ports::uiSuffix << "> ;\n"
        << "\tpg:mainInput <" << identity.uri << ":input_group_1> ;\n"
        << "\tpg:mainOutput <" << identity.uri << ":output_group_1> ;\n"
        << "\tlv2:port [\n";

    // channelDesignations has two entries indexed by channel, so neither symbol array may hold
    // more than two.
    for (std::size_t channel = 0; channel < lv2ports::audioInputSymbols.size(); ++channel)
        out << "\t\ta lv2:InputPort , lv2:AudioPort ;\n"
            << "\t\tlv2:index " << lv2ports::firstAudioInput + channel << " ;\n"
            << "\t\tlv2:symbol " << quoted (lv2ports::audioInputSymbols[channel]) << " ;\n"
            << "\t\tlv2:name \"Audio In " << channel + 1 << "\" ;\n"
            << "\t\tpg:group <" << identity.uri << ":input_group_1> ;\n"
            << "\t\tlv2:designation " << channelDesignations[channel] << " ;\n"
            << "\t] , [\n";

    for (std::size_t channel = 0; channel < lv2ports::audioOutputSymbols.size(); ++channel)
        out << "\t\ta lv2:OutputPort , lv2:AudioPort ;\n"
            << "\t\tlv2:index " << lv2ports::firstAudioOutput + channel << " ;\n"
            << "\t\tlv2:symbol " << quoted (lv2ports::audioOutputSymbols[channel]) << " ;\n"
            << "\t\tlv2:name \"Audio Out " << channel + 1 << "\" ;\n"
            << "\t\tpg:group <" << identity.uri << ":output_group_1> ;\n"
            << "\t\tlv2:designation " << channelDesignations[channel] << " ;\n"
            << "\t] , [\n";

    // Each parameter port is closed with a separator, so the host flag ports follow in the same
    // list.
    for (const auto& row : parameterTable)
    {
        writeParameterPort (out, row);
        out << "\t] , [\n";
    }

    writeHostFlagPort (out, lv2ports::enabled, "enabled", "Enabled", "lv2:enabled", 1);
    writeHostFlagPort (out, lv2ports::freeWheeling, "freeWheeling", "Free Wheeling", "lv2:freeWheeling", 0);
    // The latency port ends without a separator. Each meter writes the separator before itself, so
    // the final "] ." closes whichever port came last.
    out << "\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:index " << lv2ports::latency << " ;\n"
        << "\t\tlv2:symbol \"latency\" ;\n"
        << "\t\tlv2:name \"Latency\" ;\n"
        << "\t\tlv2:designation lv2:latency ;\n"
        << "\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 64 ;\n"
        << "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , lv2:connectionOptional , pprop:notOnGUI ;\n"
        << "\t\tunits:unit units:frame ;\n";

    for (const auto& meter : lv2ports::meters)
    {
        out << "\t] , [\n"
            << "\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
            << "\t\tlv2:index " << lv2ports::meterPort (meter.meter) << " ;\n"
            << "\t\tlv2:symbol " << quoted (meter.symbol) << " ;\n"
            << "\t\tlv2:name " << quoted (meter.name) << " ;\n"
            << "\t\tlv2:minimum " << number (meter.minimum) << " ;\n"
            << "\t\tlv2:maximum " << number (meter.maximum) << " ;\n"
            << "\t\tlv2:portProperty lv2:connectionOptional ;\n";
        // A meter without a unit gets no units:unit line.
        if (meter.unit != nullptr)
            out << "\t\tunits:unit units:" << meter.unit << " ;\n";
    }

    out << "\t] .\n";
    return out.str();
}

// Each program as the values of the eleven ports, and its number in the state, which tells
// the plug-in which program is current.
std::string presets (const Identity& identity)
{
    std::ostringstream out;
    out << prefixes;

    for (int program = 0; program < numFactoryPresets; ++program)
    {
        const auto& preset = factoryPresets[(size_t) program];

        out << "<" << presetUri (identity, program) << ">\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo <" << identity.uri << "> ;\n"
            << "\trdfs:label " << quoted (preset.name) << " ;\n"
            << "\tlv2:port";
        // The list must not start with a comma, so the first port is taken to be the input row.
        // This holds only while input is the table's first row.
        for (const auto& row : parameterTable)
            out << (row.index == ParameterIndex::input ? " [\n" : " , [\n")
                << "\t\tlv2:symbol " << quoted (row.id) << " ;\n"
                << "\t\tpset:value " << portNumber (row.index, factoryPresetValue (preset, row.index)) << "\n\t]";
        out << " ;\n"
            << "\tstate:state [ <" << identity.uri << lv2ports::programKeySuffix << "> \"" << program
            << "\"^^xsd:int ] .\n\n";
    }
    return out.str();
}

bool write (const std::string& path, const std::string& text)
{
    // Binary mode writes the newlines as they are. trunc replaces any older file.
    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing before the check means a failed flush also counts as a failure.
    file.close();
    if (! file)
    {
        std::cerr << "vesk-lv2-description: cannot write " << path << "\n";
        return false;
    }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    // The program's own name plus the seven arguments makes eight.
    if (argc != 8)
    {
        std::cerr << "usage: vesk-lv2-description BUNDLE_FOLDER BINARY_NAME PLUGIN_URI VERSION MAKER WEBSITE EMAIL\n";
        // Exit code 2 means bad arguments; 1 means a file could not be written.
        return 2;
    }

    const std::string folder = argv[1];
    const Identity identity { argv[2], argv[3], argv[4], argv[5], argv[6], argv[7] };

    int minor = 0, micro = 0;
    if (! lv2Version (identity.version, minor, micro))
    {
        std::cerr << "vesk-lv2-description: '" << identity.version << "' is not major.minor.patch with minor and patch below 1000\n";
        return 2;
    }

    // The binary's name goes into a relative IRI: a space must be escaped.
    Identity escaped = identity;
    // Only spaces are escaped, so "my plugin.so" becomes "my%20plugin.so". The other fields are
    // copied unchanged, and all three files use this escaped copy.
    escaped.binary.clear();
    for (const char c : identity.binary)
        escaped.binary += (c == ' ') ? std::string ("%20") : std::string (1, c);

    // && stops at the first failed write. Files written before it stay on disk, and the later ones
    // are not written.
    const bool written = write (folder + "/manifest.ttl", manifest (escaped))
                      && write (folder + "/dsp.ttl", dsp (escaped, minor, micro))
                      && write (folder + "/presets.ttl", presets (escaped));
    return written ? 0 : 1;
}
