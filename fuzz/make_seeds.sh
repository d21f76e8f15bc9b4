#!/usr/bin/env bash
# Writes the seed corpora under fuzz/corpus/ (committed; run again only to change them). Documents
# and login records are made with openssl, not with the program, under the keys the targets use.
set -euo pipefail
cd "$(dirname "$0")/corpus"
rm -rf document login_record stage_file preference_file mount_table display_text listing text_model
mkdir -p document login_record stage_file preference_file mount_table display_text listing text_model

hex() { xxd -p -u | tr -d '\n'; }

# document: AES-128-CBC under the target's key and IV, as uppercase hex.
doc() { openssl enc -aes-128-cbc -K "$(printf 'fuzz-key-16bytes' | xxd -p)" -iv 00112233445566778899AABBCCDDEEFF; }
printf '' | doc | hex >document/empty
printf 'hello' | doc | hex >document/short
printf 'sixteen bytes!!!' | doc | hex >document/whole_block
printf 'Shopping\n- bread\n- tea\n\nBank: 0123 4567 8901\nPIN hint: the usual\n' | doc | hex >document/lines
printf 'Shopping\n- bread\n- tea\n\nBank: 0123 4567 8901\nPIN hint: the usual\n' | doc | xxd -p >document/wrapped_lowercase
printf 'hello' | doc | hex | sed 's/$/A/' >document/odd_digit
printf 'hello' | doc | hex | sed 's/^\(.\{30\}\)/\1 -- /' >document/separators
printf '0123456789ABCDEF0123456789ABCDEF' >document/not_a_document

# login_record: the new form at the targets' test cost (N=1024 r=8 p=1) for the typed password
# "fuzz-password-16", and the old form (AES-256-CBC under the build's default record key).
salt=000102030405060708090A0B0C0D0E0F
key=$(openssl kdf -keylen 32 -kdfopt pass:fuzz-password-16 -kdfopt hexsalt:$salt -kdfopt n:1024 \
      -kdfopt r:8 -kdfopt p:1 SCRYPT | tr -d ':')
check=$(printf 'login record check' | openssl dgst -sha256 -mac HMAC -macopt hexkey:"$key" -binary | hex)
printf 'LV2 N=1024 r=8 p=1 salt=%s check=%s\n' "$salt" "$check" >login_record/new_form
printf 'LV2 N=1024 r=8 p=1 salt=%s check=%s\r\n' "$salt" "$check" >login_record/new_form_crlf
printf 'LV2 N=32768 r=8 p=1 salt=%s check=%s\n' "$salt" "$check" >login_record/new_form_other_cost
alphabet='Qm7Zt2Xc9Lp4Vb8Nk1Hs6Gd3Fa5Jw0Ry!UeIoTq*Yv%Bn^Mx&Cz(Kl)Dj_Fh+Gs=Ap[Or]Eu{W8gHi3kL0mNo5pQr1sTu9vWx2yZa6bCd4eFg7hJ~kP|lS<nR>oU?qV:'
legacyKey() {
    local filler="" i c
    for ((i = 0; i < 24; i++)); do filler+=${alphabet:4*i:1}; done
    local password=$1
    local raw
    raw=$(printf '%s' "$filler" | xxd -p | tr -d '\n')$(printf '%-8.8s' "$password" | tr ' ' '\0' | xxd -p)
    for ((i = 0; i < 64; i += 2)); do printf '%02X' $((0x${raw:i:2} ^ 0x5C)); done
}
legacy() { openssl enc -aes-256-cbc -K "$(legacyKey fuzz-password-16)" -iv 00000000000000000000000000000000; }
printf '\nPassword: fuzz-password-16' | legacy | hex | sed 's/$/\n/' >login_record/old_form
printf 'Password: first\nPassword: fuzz-password-16\nnote' | legacy | hex >login_record/old_form_two_lines

# stage_file
printf 'Stage: 1\n' >stage_file/locked
printf 'Stage: 0\n' >stage_file/new
printf 'Stage: 2\r\n' >stage_file/unlocked_crlf
printf 'saved Stage: +01 at start\nStage: -5' >stage_file/text_around
printf 'Stage: 99999999999\nStage: x\n' >stage_file/out_of_range

# preference_file
printf 'App lock (min): 5\n' >preference_file/lock
printf 'Clipboard erase time (sec): 30\n' >preference_file/clipboard
printf 'App lock (min): 7abc\nClipboard erase time (sec): -2147483648\n' >preference_file/both
printf 'App lock (min): \nApp lock (min): 2147483648\n' >preference_file/no_number

# mount_table: lines as the kernel writes /proc/<pid>/mountinfo
cat >mount_table/desktop <<'MOUNTS'
22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw,errors=remount-ro
23 22 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw
24 22 0:22 / /sys rw,nosuid,nodev,noexec,relatime shared:7 - sysfs sysfs rw
25 22 0:5 / /dev rw,nosuid,relatime shared:2 - devtmpfs udev rw,size=8000000k,mode=755
26 22 0:24 / /run rw,nosuid,nodev,noexec,relatime shared:5 - tmpfs tmpfs rw,size=1600000k,mode=755
41 22 259:1 / /boot/efi rw,relatime shared:30 - vfat /dev/nvme0n1p1 rw,fmask=0077,dmask=0077
88 26 0:45 / /run/user/1000 rw,nosuid,nodev,relatime shared:60 - tmpfs tmpfs rw,size=1600000k,mode=700
90 88 0:46 / /run/user/1000/gvfs rw,nosuid,nodev,relatime shared:62 - fuse.gvfsd-fuse gvfsd-fuse rw
97 22 8:17 / /media/sam/USB\040STICK rw,nosuid,nodev,relatime shared:65 - vfat /dev/sdb1 rw,uid=1000
MOUNTS
cat >mount_table/container <<'MOUNTS'
611 560 0:52 / / rw,relatime master:301 - overlay overlay rw,lowerdir=/l1:/l2,upperdir=/u,workdir=/w
612 611 0:55 / /proc rw,nosuid,nodev,noexec,relatime - proc proc rw
620 611 254:1 /docker/containers/abc/resolv.conf /etc/resolv.conf rw,relatime - ext4 /dev/vda1 rw
621 611 254:1 /home/sam/work /work rw,relatime - ext4 /dev/vda1 rw
630 611 0:60 / /mnt/share rw,relatime - nfs4 server:/export rw,vers=4.2
631 611 0:61 / /mnt/tab\011and\012line\134 rw - 9p hostshare rw
MOUNTS
printf '1 2 3:4 / /x rw - ext4\n1 2 3:4 / /y rw shared:1 master:2 - - /dev/sda1\n\n  \n' >mount_table/malformed
printf '\\x2fdata\\x20disk \\X41 \\x4 \\\\x41 caf\\xc3\\xa9' >mount_table/label_escapes

# display_text
printf 'report.txt' >display_text/ascii
printf 'caf\xc3\xa9 \xe6\x97\xa5\xe8\xa8\x98 \xf0\x9f\x94\x92.txt' >display_text/utf8
printf 'caf\xe9.txt' >display_text/latin1
printf '\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xe2\x82 \xf0\x9f' >display_text/ill_formed
printf '\xef\xbf\xbd\x80\x80\x80a' >display_text/replacement_and_stray

# listing: pieces cut at NUL; first byte: kind (0 folder, 1 file, 2 other, mod 3), 4 = execute bit
printf '\0.\0\0..\0\001notes.txt\0\003Photos\0\001song.mp3.lnk\0\004program\0\002fifo\0\001NOTES.TXT' >listing/folder
printf '\003/home/sam/\0\001caf\xc3\xa9.csv\0\001a\0\001A\0\001b\0\001_\0\001\xff' >listing/case_and_bytes
printf '\003/\0\001/etc/passwd\0\000..\0\000...\0\001.txt' >listing/paths

# text_model: steps for FuzzedDataProvider (the buffer's limit and the first text, then each
# step's kind and arguments, read from the end); any bytes make some run of edits. These are
# short inputs an earlier run kept for reaching most kinds of step, and one that found a fault.
printf '\x2a\x75\x02\x00\xa2\x75\x3b\x2e\x00\x00\x1e\x04\x04\x0a\xf6\x01\x00\x41\xdd\x7b\x00\x70\x60\x00\x00\x20\x00\x00\x00\x81\x75\x02\xa2\x75\x2e\x00\x00\x00\x3b\x1e\x04\x04\x0a\x29\x04\x04\x0a\x75\x29\x00\x00\x81\x75\x00\x00\x7f\x8a\xfd\x5d\x8a\xd1\xff\xfa\xc3\x03\x00\x00\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\xf6\x01\x00\x41\xdd\x7b\x00\x70\x60\x00\x00\x20\x00\x00\x01\x00\x41\xdd\x5b\x00\x70\x60\x00\x00\x20\x00\x00\x00\x00\x00\x04\xef\x08\xb6' >text_model/mixed
printf '\xf5\x30\xfb\xd8\xca\xca\xca\xca\xd8\xca\xca\x00\x2e\xca\xca\x03\xf0\xd5\x7c\x7b\x7f\x00\x00\x2a\xca\xca\xca\xca\xca\xca\xca\xca\x2c\xd8\xca\xca\xca\xca\x2a\xca\xca\xca\xca\xca\xca\xca\x19\xd5\xca\xca\xca\x1c\x7a\xca\xca\xca\xca\xca\x2c\xd8\xca\xca\xca\xca\x2a\xca\xca\xca\xca\xca\xca\xca\xe2\x2a\xca\xca\xca\x1c\x7a\x00\xca\xca\xca\xca\xca\xca\xca\xca\x30\x09\xc3\xa9\xf5\xca\xca\xca\xca\xca\xca\xca\xd4\x38\xca\xca\xca\xca\xd8\xca\xc2\xca\x2c\xca\xca\xca\xca\xca\xca\xca\xca\xca\xe2\x2a\xca\xca\xca\x1c\x7a\x00\xca\xca\xca\xca\xca\xca\xca\xca\x2c\xca\xca\xca\xca\xca\xca\x01\x00\x2a\x97\xca\xca\x00\x00\x00\x00\x1c\x7a\xca\xca\xca\xca\x39' >text_model/edits_and_undo
printf '\x2a\x75\x02\x00\xa2\x75\x3b\x2e\x00\x00\x1e\x04\x04\x0a\xf6\x01\x00\x41\xdd\x7b\x00\x70\x60\x00\x00\x20\x00\x00\x00\x81\x75\x02\xa2\x75\x2e\x00\x00\x00\x3b\x1e\x04\x04\x0a\x29\x04\x04\x0a\x75\x29\x00\x00\x7f\x81\x00\x00\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\xf6\x01\x00\x41\xdd\x7b\x00\x70\x60\x00\x00\x20\x00\x00\x01\x00\x41\xdd\x5b\x00\x70\x60\x00\x00\x20\x00\x00\x00\x00\x00\x04\x8f\xf6\x01\x00\x41\xdd\x7b\x00\x70\x60\x00\x00\x1f\xff\xff\x20\x00\x00\x01\x00\x41\xdd\x5b\x00\x70\x60\x00\x00\x20\x00\x00\x00\x00\x00\x04\x0a\x08\xb6' >text_model/find_replace
printf '\x7a\x00\x9a\x9a\x82\x9a\x2c\x01\x00\x7f\x84\x93\x41\x00\x00\x00' >text_model/typing_at_start
# Written step by step for the layout: words, a tab and wide characters wrapped at widths from
# several words down to narrower than a character, the space made zero wide, wrap off and on
# again, with edits, undo and redo between; then short lines wrapped while an outside edit and a
# paste add lines above the caret's.
printf '\x01\x18\x0d\x01\x16\x05\x17\x0d\x01\x04\x00\x07\x08\x0c\x00\x01\x16\x02\x28\x00\x16\x00\x18\x00\x17\x15\x01\x00\x03\x01\x16\x01\x18\x14\x01\x16\x10\x03\x0e\x0d\x0e\x0d\x0e\x0d\x06\x01\x02\x03\x0f\x0f\x03\x01\x00\x05\x01\x00\x03\x01\x00\x17\x70' >text_model/wrap_widths
printf '\x06\x18\x01\x01\x16\x0c\x07\x14\x04\x0b\x05\x18\x0f\x03\x15\x0f\x04\x03\x02\x18\x00\x02\x06\x00\x06\x03\x15\x04\x18\x03\x18\x00\x07\x08\x1e\x01\x16\x01\x00\x01\x00\x01\x00\x01\x00\x06\x0f\x0f\x0f\x06\x0d\x03\x0e\x0d\x06\x01\x00\x03\x01\x02\x06\x01\x03\x00\x1b\xc0' >text_model/lines_above
