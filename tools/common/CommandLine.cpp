#include "CommandLine.h"

#include <exception>
#include <iostream>

namespace HarlTools {

namespace {

// The deepest subcommand the parser entered, so an error names where the stray word was.
const CLI::App& DeepestParsed(const CLI::App& app) {
  for (const CLI::App* sub : app.get_subcommands()) {
    if (sub->parsed()) return DeepestParsed(*sub);
  }
  return app;
}

std::string CommandPath(const CLI::App& app) {
  const CLI::App* parent = app.get_parent();
  return parent ? CommandPath(*parent) + " " + app.get_name() : std::string();
}

// A missing subcommand with a word left over: the word was meant as one. Names it and those that exist.
bool ReportUnknownSubcommand(const CLI::App& app, const std::string& program) {
  const CLI::App& where = DeepestParsed(app);
  const std::vector<std::string> left = where.remaining();
  if (left.empty() || left.front().empty() || left.front().front() == '-') return false;
  std::string known;
  for (const CLI::App* sub : where.get_subcommands([](const CLI::App*) { return true; })) {
    known += (known.empty() ? "" : ", ") + sub->get_name();
  }
  std::cerr << program << CommandPath(where) << ": '" << left.front() << "' is not a command (" << known
            << "); see --help" << std::endl;
  return true;
}

}  // namespace

int RunCommandLine(CLI::App& app, const std::string& program, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::RuntimeError& error) {
    // A command's own failure; the parser's exit would print nothing for it.
    std::cerr << program << ": " << error.what() << std::endl;
    return error.get_exit_code() == 0 ? 1 : error.get_exit_code();
  } catch (const CLI::RequiredError& error) {
    if (ReportUnknownSubcommand(app, program)) return error.get_exit_code();
    return app.exit(error);
  } catch (const CLI::ParseError& error) {
    return app.exit(error);
  } catch (const std::exception& error) {
    std::cerr << program << ": " << error.what() << std::endl;
    return 1;
  }
  return 0;
}

}  // namespace HarlTools
