// Writes the bash completion of tx_prom, tx_prom-sim or tx_prom-info from
// the programs' own option tables, the ones their --help describes: the
// options a partial word may become, and file names where a file goes.
//
//   txprom_completion tx_prom|tx_prom-sim|tx_prom-info OUTPUT
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "cli/option_table.h"
#include "info/info_command.h"
#include "platform/sim/bench_option_table.h"

namespace {

// The utility's options whose value names a file.
bool NamesAFile(const char* RunOptions::*value) {
  return value == &RunOptions::FlashFile || value == &RunOptions::BackupFile ||
         value == &RunOptions::CompareFile || value == &RunOptions::dumpFile;
}

// The usage describes the letter (-o, the override, it does not).
bool InTheUsage(char letter) {
  const std::string start = std::string(" -") + letter;
  for (std::string_view line : UsageLines) {
    if (line.starts_with(start)) return true;
  }
  return false;
}

struct Words {
  std::string options;       // what a word that begins with - may become
  std::string fileOptions;   // options whose value is a file: -b, --dump
  std::string valueOptions;  // letters whose value is no file: -s 4
};

void Add(std::string& list, std::string_view word) {
  if (!list.empty()) list += ' ';
  list += word;
}

// --NAME, offered as --NAME= when a value follows it; a file option's value
// is completed as a file name.
void AddLongOption(Words& words, std::string_view name, bool takesValue, bool valueIsFile) {
  const std::string word = "--" + std::string(name);
  Add(words.options, takesValue ? word + "=" : word);
  if (valueIsFile) Add(words.fileOptions, word);
}

Words UtilityWords() {
  Words words;
  for (const LetterOption& option : LetterOptions) {
    if (option.letter == '?' || !InTheUsage(option.letter)) continue;  // -? is --help's
    const std::string word = std::string("-") + option.letter;
    Add(words.options, word);
    if (option.value == nullptr) continue;
    Add(NamesAFile(option.value) ? words.fileOptions : words.valueOptions, word);
  }
  for (const LongOption& option : LongOptions) {
    if (option.name.front() != '-') continue;  // -help, /help: the same as --help
    AddLongOption(words, option.name.substr(1), option.value != nullptr,
                  option.value != nullptr && NamesAFile(option.value));
  }
  return words;
}

Words BenchWords() {
  Words words;
  for (const OptionRow& row : OptionTable) {
    AddLongOption(words, row.name, row.takesValue, row.valueIsFile);
  }
  return words;
}

Words InfoWords() {
  Words words;
  for (const InfoLongOption& option : InfoLongOptions) {
    AddLongOption(words, option.name, option.takesValue, false);
  }
  return words;
}

// Shared by the three: the word being completed and, for a value written
// after =, the option it belongs to, whether or not = breaks words here.
constexpr const char* Helpers =
    R"(# _txprom_word: sets txprom_option (the option whose value is being
# completed, or empty) and txprom_current (what is typed of the word or value).
_txprom_word() {
  local word=${COMP_WORDS[COMP_CWORD]}
  local before=${COMP_WORDS[COMP_CWORD-1]:-}
  txprom_option=
  txprom_current=$word
  if [[ $word == = ]]; then
    txprom_option=$before
    txprom_current=
  elif [[ $before == = && $COMP_CWORD -ge 2 ]]; then
    txprom_option=${COMP_WORDS[COMP_CWORD-2]}
  elif [[ $word == --*=* ]]; then
    txprom_option=${word%%=*}
    txprom_current=${word#*=}
  fi
}

# _txprom_reply OPTIONS FILE_OPTIONS [VALUE_OPTIONS]: options for a word that
# begins with -, file names for the value of a file option or for any other
# word, nothing for the value of another option.
_txprom_reply() {
  local options=$1 file_options=$2 value_options=${3:-}
  _txprom_word
  if [[ -n $txprom_option ]]; then
    if [[ " $file_options " == *" $txprom_option "* ]]; then
      mapfile -t COMPREPLY < <(compgen -f -- "$txprom_current")
      # = inside the word: the reply replaces the whole word.
      if [[ ${COMP_WORDS[COMP_CWORD]} == --*=* ]]; then
        COMPREPLY=("${COMPREPLY[@]/#/$txprom_option=}")
      fi
    fi
    return 0
  fi
  local before=${COMP_WORDS[COMP_CWORD-1]:-}
  if [[ " $file_options " == *" $before "* ]]; then
    mapfile -t COMPREPLY < <(compgen -f -- "$txprom_current")
  elif [[ " $value_options " == *" $before "* ]]; then
    COMPREPLY=()
  elif [[ $txprom_current == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$txprom_current")
    # An option that takes its value after = wants no blank after it.
    if [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == *= ]]; then
      compopt -o nospace 2>/dev/null
    fi
  else
    mapfile -t COMPREPLY < <(compgen -f -- "$txprom_current")
  fi
  return 0
}
)";

std::string Quoted(const std::string& words) { return "'" + words + "'"; }

// The call of _txprom_reply for tx_prom's words.
std::string UtilityReply() {
  const Words utility = UtilityWords();
  return "_txprom_reply " + Quoted(utility.options) + " " + Quoted(utility.fileOptions) + " " +
         Quoted(utility.valueOptions);
}

std::string UtilityScript() {
  return std::string("# bash completion for tx_prom, from its option table.\n\n") + Helpers +
         "\n_txprom_utility() {\n  " + UtilityReply() +
         "\n}\n\ncomplete -F _txprom_utility tx_prom\n";
}

std::string BenchScript() {
  const Words bench = BenchWords();
  return std::string(
             "# bash completion for tx_prom-sim, from its option table and tx_prom's: the\n"
             "# bench's options until a lone -- or the first word that does not begin\n"
             "# with --, tx_prom's after.\n\n") +
         Helpers +
         "\n_txprom_sim() {\n"
         "  local i\n"
         "  for ((i = 1; i < COMP_CWORD; ++i)); do\n"
         "    local word=${COMP_WORDS[i]}\n"
         "    [[ $word == = || ${COMP_WORDS[i-1]} == = ]] && continue\n"
         "    if [[ $word == -- || $word != --* ]]; then\n"
         "      " +
         UtilityReply() +
         "\n"
         "      return 0\n"
         "    fi\n"
         "  done\n"
         "  _txprom_reply " +
         Quoted(bench.options + " --") + " " + Quoted(bench.fileOptions) +
         "\n}\n\ncomplete -F _txprom_sim tx_prom-sim\n";
}

std::string InfoScript() {
  const Words info = InfoWords();
  return std::string("# bash completion for tx_prom-info, from its option table.\n\n") + Helpers +
         "\n_txprom_info() {\n"
         "  local i\n"
         "  for ((i = 1; i < COMP_CWORD; ++i)); do\n"
         "    if [[ ${COMP_WORDS[i]} == -- ]]; then\n"
         "      mapfile -t COMPREPLY < <(compgen -f -- \"${COMP_WORDS[COMP_CWORD]}\")\n"
         "      return 0\n"
         "    fi\n"
         "  done\n"
         "  _txprom_reply " +
         Quoted(info.options) + " ''\n}\n\ncomplete -F _txprom_info tx_prom-info\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: txprom_completion tx_prom|tx_prom-sim|tx_prom-info OUTPUT\n";
    return 2;
  }
  const std::string_view program = argv[1];
  std::string script;
  if (program == "tx_prom") {
    script = UtilityScript();
  } else if (program == "tx_prom-sim") {
    script = BenchScript();
  } else if (program == "tx_prom-info") {
    script = InfoScript();
  } else {
    std::cerr << "txprom_completion: no program " << program << "\n";
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << script;
  out.close();
  if (!out) {
    std::cerr << "txprom_completion: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
