#!/bin/bash
# Every option a program's --help names is in its man page: MAN_PAGE PROGRAM [ARGUMENT...].
# The options are the words that start with "--" (and the one-letter "-x" forms) where --help
# lists them, at the start of a line or after ", " or "| "; roff writes each dash as "\-".
set -u
man_page=$1
shift
help=$("$@" --help) || { echo "FAIL: $* --help ended with $?"; exit 1; }
options=$(printf '%s\n' "$help" | grep -oE '(^|[ |,[])--?[a-z][a-z0-9-]*' | sed -E 's/^[ |,[]//' |
          sort -u)
if [ -z "$options" ]; then
    echo "FAIL: no option found in $* --help"
    exit 1
fi
failed=0
for option in $options; do
    roff=${option//-/\\-}
    if ! grep -qF -- "$roff" "$man_page"; then
        echo "FAIL: $option is in $(basename "$1") --help but not in $man_page"
        failed=1
    fi
done
[ $failed -eq 0 ] && echo "ok: $(printf '%s\n' "$options" | wc -l) options of $(basename "$1") in its man page"
exit $failed
