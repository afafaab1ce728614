// TV.BAT of the fax, modem and answering machine scenario, and tv.sh: the
// batch file's lines read as a small program (labels, TELVIG and RINGHOLD
// runs, IF ERRORLEVEL tests, GOTO) and written again as a POSIX sh loop over
// states, one state per label, so that both files always agree.

#include <cctype>
#include <string>
#include <vector>

#include "scripto/scripto.h"

namespace tv::scripto {
namespace {

// The part of TV.BAT that depends on the answers: the switches appended to the TELVIG line, and
// the three tests that directly follow that run.
struct Branches {
  const char* option;
  const char* lines[3];
};

// IF ERRORLEVEL=N holds for N and above, so the tests run from the highest code down. With 12
// tested before 11, a code of 12 goes to host and 11 to fax; the other way round both would go to
// fax.
Branches BranchesOf(RingService service, DistinctiveNumbers numbers) {
  if (service == RingService::kYes && numbers == DistinctiveNumbers::kTwo) {
    return {"/AA:SSSL", {"IF ERRORLEVEL=255 GOTO quit", "IF ERRORLEVEL=253 GOTO host", "IF ERRORLEVEL=252 GOTO fax"}};
  }
  if (service == RingService::kYes && numbers == DistinctiveNumbers::kOne) {
    // Here the fax test stands above the host test: 252 goes to fax, while anything from 11 to 251
    // falls through to the host line.
    return {"/S:1 /AA:SS", {"IF ERRORLEVEL=255 GOTO quit", "IF ERRORLEVEL=252 GOTO fax", "IF ERRORLEVEL=11 GOTO host"}};
  }
  // Also taken for kYes when the user wants none of the distinctive numbers used; that case gets
  // the same /S:12 as a line without the service.
  return {service == RingService::kEuro ? "/S:45" : "/S:12",
          {"IF ERRORLEVEL=255 GOTO quit", "IF ERRORLEVEL=12 GOTO host", "IF ERRORLEVEL=11 GOTO fax"}};
}

// What the user fills in for the hand-over under a label: the port of its
// RINGHOLD line ("#" in TV.BAT) and the command of its placeholder line.
struct Handover {
  const char* label;
  const char* placeholder;
  const char* port_comment;
  const char* command_comment;
};

// Each placeholder must equal its line in FaxModemBatch character for character, since Translate
// compares whole lines; otherwise the command setting is missing from tv.sh. A comment that runs
// over two lines carries its own "\n#", because it is copied into the script as it stands.
const Handover kHandovers[] = {
    {"host", ": * host program replacement line *",
     "# The COM port number (1-4) your modem uses; SETUPWZ gives you this number.",
     "# The command that starts your host program monitoring and answering on\n# the first ring, e.g. HOST_COMMAND='pcplus /fhost-pcp'."},
    {"fax", ": * fax board replacement line *",
     "# A COM port number (1-4) your modem DOES NOT USE, e.g. 2 if it uses COM1.",
     "# The command that starts your fax software monitoring and answering on\n# the first ring, e.g. FAX_COMMAND='faxit /monitor /answer:1'."},
};

std::string Lower(std::string text) {
  // The cast matters: the batch lines hold the byte \xC0, which is negative where char is signed,
  // and tolower is undefined for such values.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// A letter or digit must follow the colon directly. So ":host" is a label, while ": * host program
// replacement line *" and the indented arrow lines are remarks.
bool IsLabel(const std::string& line) {
  return line.size() > 1 && line[0] == ':' && std::isalnum(static_cast<unsigned char>(line[1]));
}

// VariableOf("host", "PORT") gives HOST_PORT. The check loop in tv.sh recognises port settings by
// the _PORT ending, so that suffix must stay.
std::string VariableOf(const std::string& label, const char* what) { return Upper(label) + "_" + what; }

struct Translation {
  std::vector<std::string> settings;  // in the order they appear
  std::string comments;               // for the settings block
  std::string body;                   // the case branches
};

// A setting is listed once, with the comment of its first use. It is written empty on purpose:
// tv.sh refuses to start until the user has filled it in.
void AddSetting(Translation& t, const std::string& name, const std::string& comment) {
  for (const std::string& s : t.settings) {
    if (s == name) return;
  }
  t.settings.push_back(name);
  t.comments += comment + "\n" + name + "=\n";
}

const Handover* HandoverOf(const std::string& label) {
  for (const Handover& h : kHandovers) {
    if (label == h.label) return &h;
  }
  return nullptr;
}

// Two passes: the first gathers the labels, so that the second can name the following state when a
// branch runs into the next label without a GOTO.
Translation Translate(const std::vector<std::string>& lines) {
  Translation t;
  std::vector<std::string> labels;
  for (const std::string& line : lines) {
    if (IsLabel(line)) labels.push_back(Lower(line.substr(1)));
  }
  std::string label;
  bool open = false;      // a case branch is being written
  bool jumped = false;    // its last statement was a GOTO
  // While a branch is open this is the index of the label after it, because it is advanced as soon
  // as a label is taken.
  std::size_t next_label = 0;
  const auto close_branch = [&] {
    if (!open) return;
    // For a last label such as ":quit" there is no next state, so the branch ends in break and
    // leaves the loop.
    if (!jumped) {
      // Falls through to the next label, as a batch file does.
      t.body += next_label < labels.size() ? "    state=" + labels[next_label] + "\n" : "    break\n";
    }
    t.body += "    ;;\n";
    open = false;
  };
  for (const std::string& line : lines) {
    // Keywords are matched in the upper-case copy, but text is cut from the original line so that
    // options keep their case. Both have the same length, so positions found in one hold in the
    // other.
    const std::string upper = Upper(line);
    if (IsLabel(line)) {
      close_branch();
      label = labels[next_label++];
      t.body += "  " + label + ")\n";
      open = true;
      jumped = false;
      continue;
    }
    // Lines before the first label belong to no state and are dropped.
    if (!open || upper == "@ECHO OFF" || upper == "ECHO OFF") continue;
    // A remark after a GOTO clears this too; the extra state= line that follows from it stands
    // behind a continue and is not reached.
    jumped = false;
    const Handover* handover = HandoverOf(label);
    if (StartsWith(upper, "TELVIG")) {
      // $? must be saved by the very next command, as any other would overwrite it. The code is
      // then checked before the translated IF lines compare it.
      t.body += "    \"$TELVIG\"" + line.substr(6) + "\n    code=$?\n    only_telvig_codes\n";
    } else if (StartsWith(upper, "RINGHOLD") && handover != nullptr) {
      const std::string port = VariableOf(label, "PORT");
      AddSetting(t, port, handover->port_comment);
      // 8 is the length of "RINGHOLD". Under ":host", "RINGHOLD 1 #" becomes "$RINGHOLD" 1
      // "$HOST_PORT", minutes still first.
      std::string arguments = line.substr(8);
      const std::size_t hash = arguments.find('#');
      if (hash != std::string::npos) arguments.replace(hash, 1, "\"$" + port + "\"");
      t.body += "    \"$RINGHOLD\"" + arguments + "\n";
    } else if (handover != nullptr && line == handover->placeholder) {
      const std::string command = VariableOf(label, "COMMAND");
      AddSetting(t, command, handover->command_comment);
      // eval lets the shell parse the setting again, so quotes and arguments inside the user's
      // command work as if typed.
      t.body += "    eval \"$" + command + "\"\n";
    } else if (StartsWith(upper, "IF ERRORLEVEL=")) {
      // The line needs " GOTO " in it. 14 is the length of "IF ERRORLEVEL=" and 6 that of " GOTO
      // ", so "IF ERRORLEVEL=255 GOTO quit" yields level 255 and state quit.
      const std::size_t go = upper.find(" GOTO ");
      const std::string level = line.substr(14, go - 14);
      t.body += "    if [ \"$code\" -ge " + level + " ]; then state=" + Lower(line.substr(go + 6)) + "; continue; fi\n";
    } else if (StartsWith(upper, "GOTO ")) {
      t.body += "    state=" + Lower(line.substr(5)) + "; continue\n";
      jumped = true;
    }
    // Other lines are remarks for the reader of TV.BAT.
  }
  close_branch();
  // The first label is the starting state, as a batch file starts at its top. Without labels the
  // body stays empty and no loop is written.
  if (!labels.empty()) t.body = "state=" + labels.front() + "\n" + "while :; do\n  case $state in\n" + t.body + "  esac\ndone\n";
  return t;
}

}  // namespace

// ":host" and ":fax" both return to ":top" when their software ends; a code that passes none of
// the three tests goes to ":quit".
std::vector<std::string> FaxModemBatch(RingService service, DistinctiveNumbers numbers) {
  const Branches b = BranchesOf(service, numbers);
  // RINGHOLD takes the minutes first and the port second; the arrow stands
  // under the "#" the user replaces with the port number.
  return {"@ECHO OFF",
          "ECHO OFF",
          ":top",
          std::string("TELVIG /G:M ") + b.option,
          b.lines[0],
          b.lines[1],
          b.lines[2],
          "GOTO quit",
          ":host",
          "RINGHOLD 1 #",
          ":          \xC0> change this to your COM port your modem uses",
          ":             (SETUPWZ gives you this number)",
          ": * host program replacement line *",
          "GOTO top",
          ":fax",
          "RINGHOLD 5 #",
          ":          \xC0> change this to a COM port your modem DOES NOT USE",
          ":             i.e. if ur modem uses COM1 change this to 2",
          ": * fax board replacement line *",
          "GOTO top",
          ":quit"};
}

// The parts must keep this order: settings before the loop that checks them, only_telvig_codes
// before the states that call it, and code=0 before the loop so that the final case has a value.
std::string ShellScriptOf(const std::vector<std::string>& batch_lines) {
  const Translation t = Translate(batch_lines);
  std::string script =
      "#!/bin/sh\n"
      "# tv.sh, written by SCRIPTO beside TV.BAT: it does on Linux what TV.BAT\n"
      "# does on DOS. Each label of TV.BAT is a state of the loop below; a test\n"
      "# \"-ge N\" is TV.BAT's IF ERRORLEVEL=N, true for N and every code above.\n";
  if (!t.settings.empty()) {
    script += "#\n# Fill in the settings below first; the script will not run while one\n# is empty.\n\n" + t.comments;
  }
  script +=
      "\n# The programs it runs; the environment may name others, e.g.\n"
      "# TELVIG=/opt/telvigil/telvig RINGHOLD=/opt/telvigil/ringhold ./tv.sh\n"
      "TELVIG=${TELVIG:-telvig}\n"
      "RINGHOLD=${RINGHOLD:-ringhold}\n";
  if (!t.settings.empty()) {
    std::string names;
    // For the fax and modem batch this gives "HOST_PORT HOST_COMMAND FAX_PORT FAX_COMMAND", the
    // order of the lines in TV.BAT.
    for (const std::string& s : t.settings) names += (names.empty() ? "" : " ") + s;
    // The escaped dollar survives the first expansion: for HOST_PORT eval sees value=${HOST_PORT}.
    // Ports must be one digit from 1 to 4, so 12 is refused; commands match neither pattern and
    // need only be non-empty.
    script +=
        "\nfor setting in " + names + "; do\n"
        "  eval \"value=\\${$setting}\"\n"
        "  if [ -z \"$value\" ]; then\n"
        "    echo \"tv.sh: $setting is not set; edit it at the top of $0 first.\" >&2\n"
        "    exit 1\n"
        "  fi\n"
        "  case $setting:$value in\n"
        "  *_PORT:[1-4]) ;;\n"
        "  *_PORT:*)\n"
        "    echo \"tv.sh: $setting must be a COM port number 1-4, not $value.\" >&2\n"
        "    exit 1\n"
        "    ;;\n"
        "  esac\n"
        "done\n";
  }
  // Codes such as 10 or 254 are in no accepted list and end the script with that same code. A
  // shell reports death by signal as 128 plus its number, so 143 is named as signal 15.
  script +=
      "\n# TV.BAT's tests are meant for TELVIG's own exit codes only. Any other\n"
      "# comes from the shell or a crash, and \"-ge\" would take it for a ring\n"
      "# switch: stop at once and say what it was.\n"
      "only_telvig_codes() {\n"
      "  case $code in\n"
      "  0 | 1 | 2 | 3 | 1[1-9] | 2[1-9] | 3[1-9] | 25[1-3] | 255) return ;;\n"
      "  126) why=\"it cannot be run (not executable)\" ;;\n"
      "  127) why=\"it was not found\" ;;\n"
      "  129 | 1[3-8][0-9] | 19[0-2]) why=\"it was killed by signal $((code - 128)) (SIG$(kill -l \"$code\"))\" ;;\n"
      "  *) why=\"TELVIG has no such exit code\" ;;\n"
      "  esac\n"
      "  echo \"tv.sh: $TELVIG ended with $code: $why; tv.sh stops.\" >&2\n"
      "  exit \"$code\"\n"
      "}\n"
      "\ncode=0\n" +
      t.body +
      "\n# TV.BAT has ended. After TELVIG's 0 (Return To DOS, or stopped by a\n"
      "# signal) or its configuration abort (255, the planned end of the day)\n"
      "# that is a normal end; after any other code (1 fatal, 3 port missing)\n"
      "# tv.sh ends with it, so that a service manager sees the failure.\n"
      "case $code in\n"
      "0 | 255) exit 0 ;;\n"
      "esac\n"
      "exit \"$code\"\n";
  return script;
}

// Every line, the last included, ends in CR LF as DOS expects. tv.sh must not pass through here:
// sh would take the CR as part of the last word on a line.
std::string DosText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace tv::scripto
