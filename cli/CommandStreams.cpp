#include "cli/CommandStreams.h"

#include "core/Platform.h"
#include "core/Text.h"
#include "cli/Console.h"

CommandStreams::CommandStreams()
    : CommandStreams(stdin, stdout, stderr)
{ }

CommandStreams::CommandStreams(std::FILE* input, std::FILE* output, std::FILE* error)
    : input(input)
    , output(output)
    , error(error)
    , inputIsTerminal(Platform::isTerminal(input))
{ }

void CommandStreams::printError(const QString& text) const
{
    std::fflush(output);
    Console::write(error, Text::withLineFeeds(text) + u'\n');
    std::fflush(error);
}
