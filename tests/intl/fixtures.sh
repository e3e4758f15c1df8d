#!/usr/bin/env bash
# Writes the catalogue fixtures of the message-catalogue tests with the
# host's msgfmt, and the plural forms Python's gettext chooses for them.
#   fixtures.sh OUTDIR
set -euo pipefail
out="$1"
rm -rf "$out"
mkdir -p "$out"
here="$(cd "$(dirname "$0")" && pwd)"

po() {  # po LANG DOMAIN CHARSET [MSGFMT-OPTIONS...] < body
    local lang="$1" domain="$2" charset="$3"; shift 3
    mkdir -p "$out/$lang/LC_MESSAGES"
    { printf 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=%s\\n"\n"Plural-Forms: nplurals=2; plural=n != 1;\\n"\n\n' "$charset"
      cat; } > "$out/$lang/LC_MESSAGES/$domain.po"
    msgfmt "$@" -o "$out/$lang/LC_MESSAGES/$domain.mo" "$out/$lang/LC_MESSAGES/$domain.po"
}

app_body() {
    cat <<'PO'
msgid "Hello"
msgstr "Hallo"

msgid "Gruss"
msgstr "Grüße"

msgid "file"
msgid_plural "files"
msgstr[0] "Datei"
msgstr[1] "Dateien"

#, c-format
msgid "copied %<PRIu64> bytes"
msgstr "%<PRIu64> Bytes kopiert"

#, c-format
msgid "pointer %<PRIxPTR> here"
msgstr "Zeiger %<PRIxPTR> hier"

msgid "only the identifier"
msgstr ""
PO
}

# One catalogue in the three forms msgfmt writes.
app_body | po de app UTF-8
app_body | po big/de app UTF-8 --endianness=big
app_body | po nohash/de app UTF-8 --no-hash
# A catalogue in ISO-8859-1.
printf 'msgid "Gruss"\nmsgstr "Gr\xfc\xdfe"\n' | po de latin ISO-8859-1
# A character set the conversion does not know: the text unconverted.
printf 'msgid "Gruss"\nmsgstr "Gr\xfc\xdfe"\n' | po de odd X-UNKNOWN-SET
# Translations longer than a block of the conversion pool, and many short
# ones that share blocks.
{ printf 'msgid "long"\nmsgstr "'
  for i in $(seq 3000); do printf '\xc3\xbc'; done
  printf '"\n\n'
  for i in $(seq 400); do printf 'msgid "m%d"\nmsgstr "\xc3\xa4%d"\n\n' "$i" "$i"; done; } | po de long UTF-8
# The second language of LANGUAGE, and variants of a locale name.
printf 'msgid "Hello"\nmsgstr "Bonjour"\n\nmsgid "only French"\nmsgstr "seulement"\n' | po fr app UTF-8
printf 'msgid "which"\nmsgstr "de_DE"\n' | po de_DE variant UTF-8
printf 'msgid "which"\nmsgstr "de_DE@euro"\n' | po de_DE@euro variant UTF-8
printf 'msgid "which"\nmsgstr "de"\n\nmsgid "general"\nmsgstr "from de"\n' | po de variant UTF-8

# The system's alias files below a root of their own (the alias test
# runs with UNIXROOT there).
mkdir -p "$out/root/usr/locale" "$out/root/usr/lib"
{ printf '# locale aliases\n\n'
  printf 'deutsch de_DE.UTF-8\n'
  printf '   francais\tfr_FR.UTF-8   trailing words\n'
  printf 'oneword\n'
  printf 'longalias fr%500sbogus de\n' ''
  printf 'afterlong de\n'
  printf '#commented de\n'; } > "$out/root/usr/locale/locale.alias"
{ printf '# canonical names of code sets\n'
  printf 'IBM-850 ISO-8859-1 # comment after an entry\n'
  printf '\tIBM-437\n\n  UTF-8\n'; } > "$out/root/usr/lib/charset.alias"

# Plural rules: one catalogue each, msgstr[i] "form i", and the forms
# Python's gettext chooses for n = 0..1000.
i=0
: > "$out/plural.expect"
while IFS= read -r rule; do
    [ -z "$rule" ] && continue
    n="${rule%%;*}"
    mkdir -p "$out/de/LC_MESSAGES"
    f="$out/de/LC_MESSAGES/plural$i.po"
    { printf 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n"Plural-Forms: %s\\n"\n\n' "$rule"
      printf 'msgid "one"\nmsgid_plural "many"\n'
      k=0; cnt="${n#nplurals=}"
      while [ "$k" -lt "$cnt" ]; do printf 'msgstr[%d] "form %d"\n' "$k" "$k"; k=$((k + 1)); done; } > "$f"
    msgfmt -o "$out/de/LC_MESSAGES/plural$i.mo" "$f"
    python3 - "$rule" >> "$out/plural.expect" <<'PY'
import gettext, sys, re
rule = sys.argv[1]
nplurals = int(re.search(r'nplurals=\s*(\d+)', rule).group(1))
f = gettext.c2py(re.search(r'plural=([^;]*)', rule).group(1))
print(' '.join(str(f(n) if f(n) < nplurals else 0) for n in range(1001)))
PY
    i=$((i + 1))
done < "$here/plural_rules.txt"
echo "$i" > "$out/plural.count"
