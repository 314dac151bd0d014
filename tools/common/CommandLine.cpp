/*
 * Turns a command line into option values and writes a bash completion script, both from one list
 * of option definitions. readOptions matches each argument to a definition by name or alias and
 * attaches a value where the definition wants one. It stops at the first error. bashCompletion
 * groups the options by the kind of value they take and emits one case per group, falling back to
 * completing option names.
 */
#include "CommandLine.h"

namespace tools
{
namespace
{
    // Returns a pointer into definitions; an empty alias never matches.
    const OptionDefinition* findDefinition (const std::vector<OptionDefinition>& definitions, const juce::String& name)
    {
        for (const auto& definition : definitions)
            if (definition.name == name || (definition.alias.isNotEmpty() && definition.alias == name))
                return &definition;
        return nullptr;
    }

    juce::String wordList (const juce::StringArray& words) { return words.joinIntoString (" "); }
} // namespace

juce::StringArray argumentsOf (int argc, char* argv[])
{
    juce::StringArray arguments;
    // argv[0], the program itself, is skipped.
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
    return arguments;
}

juce::Result readOptions (const juce::StringArray& arguments, const std::vector<OptionDefinition>& definitions,
                          std::vector<OptionValue>& values)
{
    const juce::ArgumentList list ("", arguments);
    for (int i = 0; i < list.size(); ++i)
    {
        const auto& argument = list[i];
        // Only long options split at "=", so "--out=x" yields the name "--out" and the value "x".
        const bool inlineValue = argument.isLongOption() && argument.text.containsChar ('=');
        const auto name = inlineValue ? argument.text.upToFirstOccurrenceOf ("=", false, false) : argument.text;

        const auto* definition = findDefinition (definitions, name);
        // Every argument must name an option; there are no positional arguments. On failure,
        // values keeps the options read before the error.
        if (definition == nullptr)
            return juce::Result::fail ("unknown option \"" + argument.text + "\" (see --help)");

        // Records the canonical name even when the alias was typed.
        OptionValue option { definition->name, {} };
        if (definition->value == ValueKind::none)
        {
            if (inlineValue)
                return juce::Result::fail (name + " takes no value");
        }
        else
        {
            if (inlineValue)
                option.value = argument.text.fromFirstOccurrenceOf ("=", false, false);
            else if (i + 1 < list.size())
                option.value = list[++i].text;
            else
                return juce::Result::fail (name + " needs " + definition->needs);

            // A value made only of whitespace counts as missing.
            if (option.value.trim().isEmpty())
                return juce::Result::fail (name + " needs " + definition->needs);
        }
        // Repeated options are appended in order, not merged.
        values.push_back (option);
    }
    return juce::Result::ok();
}

juce::String bashCompletion (const juce::String& command, const std::vector<OptionDefinition>& definitions)
{
    // For example, "my-tool.x" becomes "_my_tool_x".
    const auto function = "_" + command.replaceCharacters ("-.", "__");

    juce::StringArray optionNames, files, folders, none;
    juce::String wordCases;
    for (const auto& definition : definitions)
    {
        optionNames.add (definition.name);
        if (definition.value == ValueKind::file)
            files.add (definition.name);
        else if (definition.value == ValueKind::folder)
            folders.add (definition.name);
        else if (definition.value == ValueKind::words && ! definition.words.isEmpty())
            wordCases << "        " << definition.name << ")\n"
                      << "            mapfile -t COMPREPLY < <(compgen -W \"" << wordList (definition.words) << "\" -- \"$cur\")\n"
                      << "            [[ ${COMPREPLY[0]-} == *= ]] && compopt -o nospace\n"
                      << "            return ;;\n";
        else if (definition.value != ValueKind::none)
            none.add (definition.name);
    }

    juce::String script;
    script << "# bash completion for " << command << ", written by " << command << " " << bashCompletionOption << "\n"
           << function << "()\n"
           << "{\n"
           << "    local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"\"\n"
           << "    (( COMP_CWORD > 0 )) && prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
           << "    # bash splits --name=value at the \"=\".\n"
           << "    if [[ $cur == \"=\" ]]; then\n"
           << "        cur=\"\"\n"
           << "    elif [[ $prev == \"=\" ]] && (( COMP_CWORD > 1 )); then\n"
           << "        prev=\"${COMP_WORDS[COMP_CWORD-2]}\"\n"
           << "    fi\n"
           << "    COMPREPLY=()\n"
           << "    case \"$prev\" in\n";
    if (! files.isEmpty())
        script << "        " << files.joinIntoString ("|") << ")\n"
               << "            compopt -o filenames\n"
               << "            mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
               << "            return ;;\n";
    if (! folders.isEmpty())
        script << "        " << folders.joinIntoString ("|") << ")\n"
               << "            compopt -o filenames\n"
               << "            mapfile -t COMPREPLY < <(compgen -d -- \"$cur\")\n"
               << "            return ;;\n";
    script << wordCases;
    // These cases return an empty reply, so option names are not offered where a value is
    // expected.
    if (! none.isEmpty())
        script << "        " << none.joinIntoString ("|") << ")\n"
               << "            return ;;\n";
    // Fallback: any other previous word completes to the option names.
    script << "    esac\n"
           << "    mapfile -t COMPREPLY < <(compgen -W \"" << wordList (optionNames) << "\" -- \"$cur\")\n"
           << "}\n"
           << "complete -F " << function << " " << command << "\n";
    return script;
}
} // namespace tools
