#!/usr/bin/env bash
# The arara rule in integration/arara: well-formed YAML in arara's rule format, whose
# command runs idxfmt with every argument the rule declares on the document's base name
# as arara 6 and 7 both give it, and whose flags are options that idxfmt --help lists.
#
#   arara_rule.sh IDXFMT RULE
set -u
# The first python3 that has the yaml module: the one on the PATH, or the system's own
# (where a python3 of another installation comes first on the PATH, the Debian package
# python3-yaml serves only the system's).
python=
for candidate in python3 /usr/bin/python3; do
  if command -v "$candidate" >/dev/null && "$candidate" -c 'import yaml' 2>/dev/null; then
    python=$candidate
    break
  fi
done
if [ -z "$python" ]; then
  echo "SKIP: python3 with its yaml module not found (Debian package python3-yaml)"
  exit 77
fi
exec "$python" - "$@" <<'PY'
import re, subprocess, sys
import yaml

prog, rule = sys.argv[1], sys.argv[2]
failures = []
def check(ok, what):
    if not ok:
        failures.append(what)

text = open(rule, encoding="utf-8").read()
check(text.startswith("!config\n"), "the rule does not start with !config")
yaml.SafeLoader.add_constructor("!config", lambda loader, node: loader.construct_mapping(node, deep=True))
doc = yaml.safe_load(text)
check(isinstance(doc, dict), "the rule is not a mapping")
doc = doc if isinstance(doc, dict) else {}

check(doc.get("identifier") == "idxfmt", "identifier is not idxfmt")
check(isinstance(doc.get("name"), str) and doc["name"], "no name")
authors = doc.get("authors")
check(isinstance(authors, list) and authors and all(isinstance(a, str) for a in authors),
      "authors is not a list of names")
check(set(doc) <= {"identifier", "name", "authors", "commands", "arguments"},
      "unknown keys %s" % sorted(set(doc) - {"identifier", "name", "authors", "commands", "arguments"}))

def expression(value):
    return isinstance(value, str) and value.strip().startswith("@{") and value.strip().endswith("}")

arguments = doc.get("arguments")
check(isinstance(arguments, list) and arguments, "no arguments")
arguments = arguments if isinstance(arguments, list) else []
identifiers = []
for argument in arguments:
    check(isinstance(argument, dict) and set(argument) <= {"identifier", "flag", "default", "required"},
          "argument %r has unknown keys" % (argument,))
    identifier = argument.get("identifier") if isinstance(argument, dict) else None
    check(isinstance(identifier, str) and re.fullmatch(r"[a-z]+", identifier or "") is not None,
          "argument without a plain identifier: %r" % (argument,))
    check(expression(argument.get("flag")), "argument %s: flag is not an @{...} expression" % identifier)
    identifiers.append(identifier)
check(len(set(identifiers)) == len(identifiers), "an identifier is declared twice")
needed = {"style", "codepage", "german", "order", "quiet", "output", "transcript", "licr", "lang",
          "threads"}
check(needed <= set(identifiers), "missing arguments %s" % sorted(needed - set(identifiers)))

commands = doc.get("commands")
check(isinstance(commands, list) and commands, "no commands")
for command in commands if isinstance(commands, list) else []:
    check(isinstance(command, dict) and set(command) == {"name", "command"},
          "a command is not a name and a command")
    body = command.get("command", "") if isinstance(command, dict) else ""
    check(expression(body), "the command is not an @{...} expression")
    call = re.search(r"getCommand\('idxfmt',(.*?)\);", body, re.S)
    check(call is not None, "the command does not return getCommand('idxfmt', ...)")
    if call:
        used = re.findall(r"[A-Za-z_]+", call.group(1))
        for identifier in identifiers:
            check(identifier in used, "the command does not pass argument %s" % identifier)
        check(".idx" in call.group(1), "the command does not name the .idx file")
    # The document's base name, in a form that arara 6.x (reference a java.io.File) and
    # 7.x (reference arara's own path object) both document: getBasename(reference).
    # Methods of one version only break the rule in the other: getName() and getPath()
    # of a File are gone in 7.x, fileName and toFile() are not in 6.x.
    check(re.search(r"\bgetBasename\(\s*reference\s*\)", body) is not None,
          "the command does not take the base name as getBasename(reference)")
    for method in ("getName", "getPath", "getAbsolutePath", "getParent", "fileName", "toFile"):
        check(re.search(r"\breference\s*\.\s*" + method + r"\b", body) is None,
              "the command uses reference.%s, which only one arara version has" % method)
check(re.search(r"arara 6\.x and 7\.x", text) is not None,
      "the rule's comment does not name the arara versions it is written for")

# Every option the flags can produce is one that idxfmt knows.
help_text = subprocess.run([prog, "--help"], capture_output=True, text=True).stdout
flags = " ".join(a.get("flag", "") for a in arguments if isinstance(a, dict))
# An option that takes its value after "=" is written up to the "=".
options = set(re.findall(r"'(-[-a-z0-9]+=?)'", flags))
for listed in re.findall(r"\[ ('[a-z0-9]+'(?:, '[a-z0-9]+')*) \]\.contains\(parameters\.codepage\)", flags):
    options |= {"-" + name.strip("'") for name in listed.split(", ")}
check({"-s", "-g", "-l", "-q", "-o", "-t", "--licr", "--lang=", "--threads=", "-alt", "-koi", "-win",
       "-utf8"} <= options,
      "the flags do not cover every option: %s" % sorted(options))
for option in sorted(options):
    after = r"[a-z]" if option.endswith("=") else r"([\s\]|]|$)"
    check(re.search(r"(^|[\s\[|])" + re.escape(option) + after, help_text, re.M) is not None,
          "idxfmt --help does not list %s" % option)

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
PY
