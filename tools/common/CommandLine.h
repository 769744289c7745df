#pragma once
// What harlpack and harlserver share on the command line: running the parsed command and turning every
// failure into a line that says what went wrong, on standard error, and an exit code.
#include <CLI/CLI.hpp>

#include <string>

namespace HarlTools {

// Parses argv into `app` (whose subcommands do their work in callbacks) and returns the exit code: 0, the
// parser's code after its message (help, a bad argument, a word that names no subcommand), or 1 after
// "<program>: <message>" when a command failed (it threw, a CLI::RuntimeError included).
int RunCommandLine(CLI::App& app, const std::string& program, int argc, char** argv);

}  // namespace HarlTools
