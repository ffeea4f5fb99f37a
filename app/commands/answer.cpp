/*
 * Builds the plain refusal texts of the IPC layer by concatenation. Wraps a text as a rejected
 * Answer that holds it as one JSON string.
 */
#include "app/commands/answer.h"

namespace quandrel_lib::commands {

std::string missing_argument_text(std::string_view command, std::string_view key) {
  std::string text = "command ";
  text += command;
  text += " missing required key ";
  text += key;
  return text;
}

std::string invalid_argument_text(std::string_view command, std::string_view key,
                                  std::string_view reason) {
  // This text names the key before the command and backquotes both, unlike missing_argument_text,
  // which names the command first without quotes.
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += reason;
  return text;
}

std::string invalid_arguments_text(std::string_view command, std::string_view reason) {
  std::string text = "invalid args for command `";
  text += command;
  text += "`: ";
  text += reason;
  return text;
}

Answer refusal(std::string_view text) {
  // The text is written as one JSON string value, so the page receives a string and not raw text.
  return {false, platform::json::to_text(std::string(text))};
}

}  // namespace quandrel_lib::commands
