// tavrun FILE.tav: runs a script file and prints the value left on top of the stack.
#include <cstdio>
#include <exception>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/core/FileUtils.h"
#include "script/ScriptRunner.h"

namespace {

constexpr const char* kUsage =
    "usage: tavrun FILE.tav\n"
    "Runs the script and prints the value left on top of its stack followed by a line break;\n"
    "prints nothing when that value is Null (also when the stack is empty).\n"
    "Include files ($$name;) are read from the script's folder, else from the user folder\n"
    "(\"user\" beside this program). An error prints its message and exits with 1.\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    SetParams(argc, argv);
    try {
        std::string text;
        if (script::ResultText(script::RunScriptFile(argv[1], script::DefaultUserFolder()), text)) {
            text += '\n';
            std::fwrite(text.data(), 1, text.size(), stdout);
        }
    } catch (const Exception& e) {
        const std::string message = e.Message() + "\n";
        std::fwrite(message.data(), 1, message.size(), stderr);
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
