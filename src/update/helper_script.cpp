#include "update/helper_script.h"

namespace {

constexpr const char* kScript = R"(#!/bin/sh
# In-app update helper: waits for the app to quit, swaps in the new bundle and opens it.
# Arguments: PID CUR NEW PREV OPEN LOG
PID="$1"
CUR="$2"
NEW="$3"
PREV="$4"
OPEN="${5:-/usr/bin/open}"
LOG="${6:-/dev/null}"
DITTO=@DITTO@
XATTR=@XATTR@
WAIT_TICKS=@WAIT_TICKS@

exec >>"$LOG" 2>&1
printf '%s\n' "== $(date) helper start pid=$PID cur=$CUR new=$NEW"
NAME="${CUR%/}"
NAME="${NAME##*/}"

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
  "$OPEN" "$CUR"
  exit 1
fi

rm -rf -- "$PREV/$NAME"
if ! mv -- "$CUR" "$PREV/$NAME"; then
  printf '%s\n' "cannot move the current app; nothing changed"
  rm -rf -- "$PREV/$NAME" 2>/dev/null
  "$OPEN" "$CUR"
  exit 1
fi

restore() {
  printf '%s\n' "restoring the previous app: $1"
  rm -rf -- "$CUR"
  mv -- "$PREV/$NAME" "$CUR"
  "$OPEN" "$CUR"
  exit 1
}

"$DITTO" "$NEW" "$CUR" || restore "ditto failed"
[ -f "$CUR/Contents/Info.plist" ] || restore "the copy has no Info.plist"
"$XATTR" -dr com.apple.quarantine "$CUR" 2>/dev/null || true

rm -rf -- "$NEW"
printf '%s\n' "swapped; opening"
"$OPEN" "$CUR"
printf '%s\n' "== done"
exit 0
)";

}  // namespace

QString HelperScript::shellQuoted(const QString& text) {
  QString quoted = text;
  quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString HelperScript::text(const Options& options) {
  QString script = QString::fromUtf8(kScript);
  script.replace(QLatin1String("@DITTO@"), shellQuoted(options.tools.ditto));
  script.replace(QLatin1String("@XATTR@"), shellQuoted(options.tools.xattr));
  script.replace(QLatin1String("@WAIT_TICKS@"), QString::number(options.waitTicks));
  const int tenths = options.waitTicks;
  script.replace(QLatin1String("@WAIT_SECONDS@"),
                 tenths % 10 == 0 ? QString::number(tenths / 10) : QString::number(tenths / 10.0, 'f', 1));
  return script;
}
