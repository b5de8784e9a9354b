#!/bin/sh
# WebKitWebDriver starts this in place of the workbench so that a test can read the
# workbench's exit status, which only its parent (the driver) would otherwise see.
"$KORVANE_WORKBENCH" "$@"
echo "$?" > "$KORVANE_EXIT_FILE"
