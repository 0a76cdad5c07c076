// tavrun [--timeout SECONDS] FILE.tav: runs a script file and prints the value left on top of the stack.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/core/FileUtils.h"
#include "platform/core/PasString.h"
#include "script/ScriptRunner.h"

namespace {

constexpr const char* kUsage =
    "usage: tavrun [--timeout SECONDS] FILE.tav\n"
    "Runs the script and prints the value left on top of its stack followed by a line break;\n"
    "prints nothing when that value is Null (also when the stack is empty).\n"
    "Include files ($$name;) are read from the script's folder, else from the user folder\n"
    "(\"user\" beside this program). An error prints its message and exits with 1.\n"
    "--timeout stops the script after SECONDS seconds (a whole number from 1; 30 by default).\n";

} // namespace

int main(int argc, char** argv)
{
    int timeOut = 0;
    const char* file = nullptr;
    if (argc == 2) {
        file = argv[1];
    } else if (argc == 4 && std::strcmp(argv[1], "--timeout") == 0 && TryStrToInt(argv[2], timeOut) && timeOut > 0) {
        file = argv[3];
    } else {
        std::fputs(kUsage, stderr);
        return 2;
    }
    SetParams(argc, argv);
    // The engine is not freed: the process ends with the run, and freeing what a large run holds (trees
    // of millions of nodes) would only put off its end and its message past a time-out.
    std::unique_ptr<TtavScript> engine;
    int code = 0;
    try {
        engine = script::LoadScriptFile(file, script::DefaultUserFolder(), timeOut);
        std::string text;
        if (script::ResultText(engine->Execute(), text)) {
            text += '\n';
            std::fwrite(text.data(), 1, text.size(), stdout);
        }
    } catch (const Exception& e) {
        const std::string message = e.Message() + "\n";
        std::fwrite(message.data(), 1, message.size(), stderr);
        code = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        code = 1;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}
