#!/usr/bin/env bash
# Another local user with write access to a shared folder renames the open notes.txt and puts a
# link to the vault user's own diary (a document of the same password) in its place: Ctrl+S
# writes nothing, says why, and the diary keeps its text. Once the file is back under its name,
# the same edits save into it. Needs root, to add the second user (removed again at the end).
source "$(dirname "$0")/lib.sh"
e2e_init "$1" save_target
if (($(id -u) != 0)); then
    echo "SKIP: a second local user is needed, and only root can add one"
    exit 77
fi

PASSWORD="Shared-folder-16"
OTHER="lvsave$$"
SHARED=$(mktemp -d /tmp/larkvane-shared-XXXXXX)
trap 'rc=$?; set +e; userdel "$OTHER" >/dev/null 2>&1; rm -rf "$SHARED"; (exit $rc); e2e_cleanup' EXIT
useradd --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$OTHER"
# Anyone may add, rename and remove names in it: no sticky bit.
chmod 0777 "$SHARED"
PRIVATE="$E2E_WORK/private"
mkdir -m 0700 "$PRIVATE"
e2e_write_document "$PRIVATE/diary.txt" "$PASSWORD" "pay Bob 5"
e2e_write_document "$SHARED/notes.txt" "$PASSWORD" "meeting at noon"
diary=$(cat "$PRIVATE/diary.txt")

e2e_start
e2e_create_vault "$PASSWORD"
e2e_unlock "$PASSWORD"
e2e_browse_to "$SHARED/"
e2e_click_row "$SHARED" notes.txt
e2e_wait_for "$E2E_WORK/stdout.log" "Opening file: $SHARED/notes.txt"
e2e_click 900 500
e2e_key ctrl+End
e2e_type " moved to one"

runuser -u "$OTHER" -- sh -c 'mv "$1/notes.txt" "$1/notes.old" && ln -s "$2" "$1/notes.txt"' sh "$SHARED" \
    "$PRIVATE/diary.txt"
e2e_hold ctrl+s
e2e_wait_for "$E2E_WORK/stderr.log" \
    "Error saving $SHARED/notes.txt: notes.txt was replaced by a link since it was opened"
e2e_expect_eq "$(cat "$PRIVATE/diary.txt")" "$diary" "the diary's file"
e2e_expect_eq "$(e2e_read_document "$SHARED/notes.old" "$PASSWORD")" "meeting at noon" "the moved document"
e2e_expect_eq "$(e2e_count "$E2E_WORK/stdout.log" "Saved at: ")" 0 "saves"

runuser -u "$OTHER" -- sh -c 'rm "$1/notes.txt" && mv "$1/notes.old" "$1/notes.txt"' sh "$SHARED"
e2e_hold ctrl+s
e2e_wait_for "$E2E_WORK/stdout.log" "Saved at: $SHARED/notes.txt"
e2e_expect_eq "$(e2e_read_document "$SHARED/notes.txt" "$PASSWORD")" "meeting at noon moved to one" "saved text"
e2e_expect_eq "$(cat "$PRIVATE/diary.txt")" "$diary" "the diary's file"

e2e_close
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
echo PASS
