/*
 * Produces the texts of three shell scripts by filling @NAME@ slots in fixed templates. Shared
 * fragments go in first, then, for the helper, the quoted tool paths and the waiting time. Helper
 * and repair take the marker's path and the two temporary names from the same fragments, which is
 * how the repair finds what a stopped helper left behind. These files on disk are the state the
 * two scripts share.
 */
#include "update/helper_script.h"

namespace {

// Shared by the helper and the repair. The marker lies in the update folder, beside PREV.
constexpr const char* kMarkerPath = R"sh(MARK="${PREV%/}"
MARK="${MARK%/*}/@MARKER@"
)sh";

// The swap's two temporary names, hidden beside the app so that both renames stay in its folder.
constexpr const char* kAppPaths = R"sh(NAME="${CUR%/}"
NAME="${NAME##*/}"
FOLDER="${CUR%/}"
FOLDER="${FOLDER%/*}"
INCOMING="$FOLDER/.$NAME.incoming"
OUTGOING="$FOLDER/.$NAME.outgoing"
)sh";

// Read-only folders are made writable first; succeeds only when the target is really gone.
constexpr const char* kRemoveAll = R"sh(remove_all() {
  [ -e "$1" ] || [ -L "$1" ] || return 0
  [ -L "$1" ] || chmod -R u+w -- "$1" 2>/dev/null
  rm -rf -- "$1"
  ! { [ -e "$1" ] || [ -L "$1" ]; }
}
)sh";

// For an app /Apps/X.app the copy is made as /Apps/.X.app.incoming, the old app steps aside to
// .X.app.outgoing, the copy takes its name, and the old one then moves to PREV. The marker must be
// in place before the copy starts and goes after the old app is dealt with. It is written under
// another name and renamed, so the repair does not meet half a marker. When a leftover copy cannot
// be removed the marker stays, and the next start tries again. Exit 2 means the app never quit, so
// it is not opened again.
constexpr const char* kHelper = R"sh(#!/bin/sh
# In-app update helper: waits for the app to quit, swaps in the new bundle and opens it.
# Arguments: PID CUR NEW PREV OPEN LOG
PID="$1"
CUR="$2"
NEW="$3"
PREV="$4"
OPEN="${5:-@OPEN@}"
LOG="${6:-/dev/null}"
DITTO=@DITTO@
XATTR=@XATTR@
CP=@CP@
SETSID=@SETSID@
EXECUTABLE=@EXECUTABLE@
WAIT_TICKS=@WAIT_TICKS@

exec >>"$LOG" 2>&1
printf '%s\n' "== $(date) helper start pid=$PID cur=$CUR new=$NEW"
@MARKER_PATH@@APP_PATHS@@REMOVE_ALL@
# Without an opener (Linux), the app's executable starts in a session of its own.
open_app() {
  if [ -n "$OPEN" ]; then
    "$OPEN" "$1"
  else
    "$SETSID" -f -- "$1/$EXECUTABLE" </dev/null >/dev/null 2>&1
  fi
}

# ditto on macOS; elsewhere cp -a, which keeps modes and links as ditto does.
copy_app() {
  if [ -n "$DITTO" ]; then
    "$DITTO" "$1" "$2" || { COPY_FAILED="ditto failed"; return 1; }
  else
    "$CP" -a -- "$1" "$2" || { COPY_FAILED="cp failed"; return 1; }
  fi
}

ticks=0
while kill -0 "$PID" 2>/dev/null; do
  ticks=$((ticks + 1))
  if [ "$ticks" -gt "$WAIT_TICKS" ]; then
    printf '%s\n' "app still running after @WAIT_SECONDS@ s; nothing changed"
    exit 2
  fi
  sleep 0.1
done

if ! mkdir -p -- "$PREV"; then
  printf '%s\n' "cannot create $PREV"
  open_app "$CUR"
  exit 1
fi

# Nothing has changed yet: whatever cannot be cleared out of the way stops the update here, before
# a move could land inside it.
for leftover in "$PREV/$NAME" "$INCOMING" "$OUTGOING"; do
  if ! remove_all "$leftover"; then
    printf '%s\n' "cannot remove $leftover; nothing changed"
    open_app "$CUR"
    exit 1
  fi
done

# From here until the marker goes, the next start of the app repairs a helper that was stopped.
# The marker names this helper's process on its first line and the app after it.
if ! { printf '%s\n%s' "$$" "$CUR" >"$MARK.tmp" && mv -f -- "$MARK.tmp" "$MARK"; }; then
  printf '%s\n' "cannot write $MARK; nothing changed"
  rm -f -- "$MARK.tmp"
  open_app "$CUR"
  exit 1
fi

# The current app never left its place: clear the copy away, open the app, stop.
abandon() {
  if remove_all "$INCOMING"; then rm -f -- "$MARK"; else printf '%s\n' "cannot remove $INCOMING"; fi
  open_app "$CUR"
  exit 1
}

keep() {
  printf '%s\n' "keeping the current app: $1"
  abandon
}

# The copy goes beside the current app, which stays in place until the copy is whole.
copy_app "$NEW" "$INCOMING" || keep "$COPY_FAILED"
[ -f "$INCOMING/Contents/Info.plist" ] || keep "the copy has no Info.plist"
[ -z "$XATTR" ] || "$XATTR" -dr com.apple.quarantine "$INCOMING" 2>/dev/null || true

# Two renames inside one folder: at every moment one whole app is in place or about to be.
if ! mv -- "$CUR" "$OUTGOING"; then
  printf '%s\n' "cannot move the current app; nothing changed"
  abandon
fi
if ! mv -- "$INCOMING" "$CUR"; then
  printf '%s\n' "restoring the previous app: the copy cannot be moved into place"
  if mv -- "$OUTGOING" "$CUR" && remove_all "$INCOMING"; then rm -f -- "$MARK"; fi
  open_app "$CUR"
  exit 1
fi

# A read-only app cannot move to another folder (its ".." cannot change), nor can a move to
# another disk remove what it copied: then a copy is kept instead.
if ! mv -- "$OUTGOING" "$PREV/$NAME" 2>/dev/null; then
  remove_all "$PREV/$NAME"
  if copy_app "$OUTGOING" "$PREV/$NAME"; then
    printf '%s\n' "kept a copy of the replaced app in $PREV"
  else
    remove_all "$PREV/$NAME"
    printf '%s\n' "cannot keep the replaced app in $PREV"
    printf '%s\n' "@NO_PREVIOUS@"
  fi
  remove_all "$OUTGOING" || printf '%s\n' "cannot remove $OUTGOING"
fi
rm -f -- "$MARK"
remove_all "$NEW" || printf '%s\n' "cannot remove $NEW"
printf '%s\n' "swapped; opening"
open_app "$CUR"
printf '%s\n' "== done"
exit 0
)sh";

// The x printed after the marker keeps line breaks at the end of the path, which command
// substitution would strip. HELPER is the text before the first line break and CUR all that
// follows; a marker without a line break is dropped. A process id may have been reused, so the
// process must also have helper.sh in its arguments to count as the helper. If CUR is absent while
// OUTGOING exists, the stop fell between the two renames and the old app goes back. If CUR exists,
// OUTGOING is the replaced app and moves to PREV when that has none.
constexpr const char* kRepair =
    R"sh(# Repairs a hand-off whose helper was stopped half-way. Arguments: PREV LOG
PREV="$1"
LOG="${2:-/dev/null}"
exec >>"$LOG" 2>&1
@MARKER_PATH@[ -f "$MARK" ] || exit 0
MARKED="$(cat -- "$MARK"; printf x)"
MARKED="${MARKED%x}"
HELPER="${MARKED%%
*}"
CUR="${MARKED#*
}"
[ -n "$CUR" ] && [ "$CUR" != "$MARKED" ] || { rm -f -- "$MARK"; exit 0; }
# An app opened while its helper still works must leave the helper's files alone.
if kill -0 "$HELPER" 2>/dev/null && ps -p "$HELPER" -o args= 2>/dev/null | grep -q 'helper\.sh'; then
  exit 0
fi
printf '%s\n' "== $(date) repair of an interrupted update cur=$CUR"
@APP_PATHS@@REMOVE_ALL@
# Before the second rename the previous app goes back; after it the new one stays.
if [ ! -e "$CUR" ] && [ -d "$OUTGOING" ]; then
  if ! mv -- "$OUTGOING" "$CUR"; then
    printf '%s\n' "cannot move $OUTGOING back"
    exit 1
  fi
  printf '%s\n' "restored the previous app"
elif [ -d "$OUTGOING" ] && [ -d "$PREV" ] && [ ! -e "$PREV/$NAME" ]; then
  mv -- "$OUTGOING" "$PREV/$NAME" || remove_all "$PREV/$NAME"
fi
status=0
for leftover in "$INCOMING" "$OUTGOING"; do
  if ! remove_all "$leftover"; then
    printf '%s\n' "cannot remove $leftover"
    status=1
  fi
done
[ "$status" -ne 0 ] || rm -f -- "$MARK"
printf '%s\n' "== repaired"
exit "$status"
)sh";

// remove_all is the last command, so its result is the script's exit status.
constexpr const char* kRemoval = R"sh(# Arguments: the path to delete with its contents.
@REMOVE_ALL@remove_all "$1"
)sh";

// The order matters: the @MARKER_PATH@ fragment itself contains @MARKER@, so fragments are filled
// in before the names. A slot that a template lacks is simply not found.
QString withParts(const char* script) {
  QString text = QString::fromUtf8(script);
  text.replace(QLatin1String("@MARKER_PATH@"), QString::fromUtf8(kMarkerPath));
  text.replace(QLatin1String("@APP_PATHS@"), QString::fromUtf8(kAppPaths));
  text.replace(QLatin1String("@REMOVE_ALL@"), QString::fromUtf8(kRemoveAll));
  text.replace(QLatin1String("@MARKER@"), QLatin1String(HelperScript::kMarkerName));
  text.replace(QLatin1String("@NO_PREVIOUS@"), QLatin1String(HelperScript::kNoPreviousLine));
  return text;
}

}  // namespace

QString HelperScript::shellQuoted(const QString& text) {
  QString quoted = text;
  // A single quote cannot be escaped inside single quotes, so each one closes the word, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'. Empty text gives '', which the
  // helper's -n and -z tests see as no tool.
  quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString HelperScript::text(const Options& options) {
  QString script = withParts(kHelper);
  script.replace(QLatin1String("@DITTO@"), shellQuoted(options.tools.ditto));
  script.replace(QLatin1String("@XATTR@"), shellQuoted(options.tools.xattr));
  // This slot lies inside double quotes, as the default of the fifth argument, where an outer pair
  // of single quotes would become part of the path; so that pair is cut off.
  script.replace(QLatin1String("@OPEN@"), shellQuoted(options.tools.open).mid(1).chopped(1));
  script.replace(QLatin1String("@CP@"), shellQuoted(options.tools.cp));
  script.replace(QLatin1String("@SETSID@"), shellQuoted(options.tools.setsid));
  script.replace(QLatin1String("@EXECUTABLE@"), shellQuoted(options.executable));
  script.replace(QLatin1String("@WAIT_TICKS@"), QString::number(options.waitTicks));
  // One tick is a nap of 0.1 s: 600 ticks are logged as "60", 25 as "2.5".
  const int tenths = options.waitTicks;
  script.replace(QLatin1String("@WAIT_SECONDS@"),
                 tenths % 10 == 0 ? QString::number(tenths / 10) : QString::number(tenths / 10.0, 'f', 1));
  return script;
}

// Needs no options: the script calls its tools by plain name and reads the app's path from the
// marker.
QString HelperScript::repairText() {
  return withParts(kRepair);
}

QString HelperScript::removalText() {
  return withParts(kRemoval);
}
