# shellcheck shell=sh disable=SC2154 # the settings are install.sh's
# The checks scripts/install.sh makes before it writes or removes anything:
# that the installation's share folder is no account's data folder (and which
# of its books are factory books), and that no other account could have put
# a link or a file where root writes, gives to the group or removes. Sourced
# by install.sh; the functions read its settings ($app, $prefix, $share,
# $build, $menu, $entry, $icon, $work).

# The data folders the program may use on this machine: this account's
# (ZORAVIN_APPBASEDIR, else under $XDG_DATA_HOME or ~/.local/share), the one
# of the account that called sudo, and the default one of every account.
data_folders() {
  [ -z "${ZORAVIN_APPBASEDIR:-}" ] || printf '%s\n' "$ZORAVIN_APPBASEDIR"
  [ -z "${HOME:-}" ] || printf '%s\n' "${XDG_DATA_HOME:-$HOME/.local/share}/$app"
  if [ -n "${SUDO_USER:-}" ]; then
    getent passwd "$SUDO_USER" | cut -d: -f6 | sed "s|\$|/.local/share/$app|"
  fi
  getent passwd | cut -d: -f6 | sed "s|\$|/.local/share/$app|"
}

# The installation's database password, from the install.ini beside the books.
install_key() {
  sed -n '/^\[Install\]/,/^\[/s/^DbPassword=//p' "$share/install.ini" 2>/dev/null | tr -d '\r' | head -1
}

# Reads the copy "$work/book" of a book keyed with the installation's password
# at cipher page size $1: prints "check", what the engine's check finds
# ("ok"), "rows", then "<table> <count>" of each table that holds an
# account's records, and "end"; a table that is not there prints nothing.
book_rows() {
  quoted=$(install_key | sed "s/'/''/g")
  {
    printf "PRAGMA key='%s';\nPRAGMA cipher_compatibility = 3;\nPRAGMA cipher_page_size = %s;\n" "$quoted" "$1"
    echo ".print check"
    echo "PRAGMA quick_check;"
    echo ".print rows"
    for t in ss_sale ss_invoicebill xt_log; do
      echo "SELECT '$t ' || count(*) FROM $t;"
    done
    echo ".print end"
  } | sqlcipher -batch "$work/book" 2>/dev/null || true
}

# Says why book $1 (a path inside `share`) is no factory book by what it is,
# nothing when it is one: a book of the installation (a file of root's, as
# every entry there is once trusted, beside install.ini) that opens with the
# installation's key as a sound book and holds no bill, no invoice and no
# operation log row. Read from a copy of its own, so that no log is made
# beside it.
not_factory_book() {
  case $1 in */*) echo "which lies in a subfolder, not beside install.ini"; return ;; esac
  [ -f "$share/install.ini" ] && [ -n "$(install_key)" ] \
    || { echo "beside which lies no install.ini with the database password"; return; }
  command -v sqlcipher > /dev/null || {
    echo "which may hold an account's records: install.sh tells that with the sqlcipher tool, which is missing"
    return
  }
  rm -f "$work/book" "$work/book-wal" "$work/book-shm"
  cat "$share/$1" > "$work/book" 2>/dev/null || {
    echo "which could not be read from a copy in $(dirname "$work") (is there room?)"
    return
  }
  length=$(stat -c %s "$work/book")
  rows=""
  for size in 4096 1024; do
    [ "$length" -gt 0 ] && [ $((length % size)) = 0 ] || continue
    # What the engine printed before the first line of ours is not read.
    read_out=$(book_rows "$size" | sed -n '/^check$/,$p')
    if [ "$(printf '%s\n' "$read_out" | sed -n '2p;3p')" = "$(printf 'ok\nrows')" ]; then
      rows=$(printf '%s\n' "$read_out" | sed -n '/^rows$/,/^end$/p')
      break
    fi
  done
  if [ -z "$rows" ] || [ "$(printf '%s\n' "$rows" | tail -1)" != end ]; then
    echo "which does not open as a sound book with the installation's key"
    return
  fi
  count() { printf '%s\n' "$rows" | sed -n "s/^$1 //p"; }
  set -- "$(count ss_sale)" "$(count ss_invoicebill)" "$(count xt_log)"
  [ "${1:-0} ${2:-0} ${3:-0}" = "0 0 0" ] \
    || echo "which holds records (bills: ${1:-0}, invoices: ${2:-0}, operation log rows: ${3:-0})"
}

# The first book below `share` that is not a factory book, with why: one that
# factory.sha256 beside the books does not list with its checksum, that is
# not the build's own, and that is no factory book by what it is (an
# installation of an older build has other factory books and no list).
foreign_book() {
  (cd "$share" 2>/dev/null && find . -name '*.mdb' -print) | sed 's|^\./||' | while IFS= read -r b; do
    sum=$(sha256sum < "$share/$b" 2>/dev/null | cut -d' ' -f1)
    if [ -n "$sum" ] && grep -qxF "$sum  $b" "$share/factory.sha256" 2>/dev/null; then continue; fi
    if [ -n "$build" ] && cmp -s "$share/$b" "$build/share/$app/$b"; then continue; fi
    why=$(not_factory_book "$b")
    [ -n "$why" ] || continue
    printf '%s, %s\n' "$b" "$why"
    break
  done
}

# Says why `share` cannot be the installation's share folder and ends, when
# it is a data folder, lies in one or holds one, or holds what only a data
# folder holds (the program's settings, its error logs, a download of the
# upgrader, the backups' work folder and archives, a book's log, a book kept
# by a restore, a repair or the damaged-book window, the journal of a book's
# replacement, a book that is not the factory one): an install there would
# overwrite a book with the factory one, an uninstall would delete it.
refuse_data_folder() {
  harm=$1
  data_folders | while IFS= read -r d; do
    [ -n "$d" ] || continue
    d=$(realpath -m "$d")
    case "$d/" in
      "$share/"*) ;;
      *) case "$share/" in "$d/"*) ;; *) continue ;; esac ;;
    esac
    echo "refused: $share is (or holds, or lies in) the data folder $d; $harm" >&2
    echo "install into another prefix (the default /opt/$app)," >&2
    echo "or give that account another data folder (ZORAVIN_APPBASEDIR) first" >&2
    exit 1
  done || exit 1
  found=$(cd "$share" 2>/dev/null && find . \( -name config.ini -o -name ErrorLog -o -name QxaUpgrader.run \
    -o -name UpgradeHandOver.txt -o -name T_Zip -o -name 自动备份数据 -o -name '*.mdb-wal' \
    -o -name '*.mdb-journal' -o -name '*.mdb-shm' -o -name '*.修复前_*' -o -name '*.恢复前_*' -o -name '*.损坏_*' \
    -o -name book.replacing \) -print -quit | sed 's|^\./||') || found=""
  if [ -n "$found" ]; then
    echo "refused: $share holds $found, so a program uses it as its data folder; $harm" >&2
    echo "move that data folder elsewhere (ZORAVIN_APPBASEDIR) or install into another prefix" >&2
    exit 1
  fi
  found=$(foreign_book)
  case $found in
    *"sqlcipher tool, which is missing")
      echo "refused: $share holds the book $found; $harm if it does" >&2
      echo "install the tool (apt-get install sqlcipher) and run this again" >&2
      exit 1 ;;
  esac
  if [ -n "$found" ]; then
    echo "refused: $share holds the book $found, so it is no factory book and a program uses the folder as its data folder; $harm" >&2
    echo "move that data folder elsewhere (ZORAVIN_APPBASEDIR) or install into another prefix" >&2
    exit 1
  fi
}

# The name of the account with user id $1.
account_name() {
  getent passwd "$1" | cut -d: -f1 | grep . || echo "of user id $1"
}

# Says why root cannot trust entry $2 (not following a link) and so never
# writes, gives away or deletes through it, nothing when it can: one of
# another account, a folder that another account can write in (unless it is
# $1 = "above" the installation and sticky, as /tmp), a link or a file where
# a folder belongs, a folder where a file belongs, a file with other names,
# and a file that stays as it is ($1 = "kept") that another account can write.
entry_distrust() {
  [ -e "$2" ] || [ -L "$2" ] || return 0
  # shellcheck disable=SC2046 # the four fields of stat, split on purpose
  set -- "$1" "$2" $(stat -c '%u %g %h %A' -- "$2")
  if [ "$3" != 0 ]; then
    echo "$2 belongs to the account $(account_name "$3"), not root"
  elif [ "$1" = file ] || [ "$1" = kept ]; then
    if [ -d "$2" ] && [ ! -L "$2" ]; then echo "$2 is a folder where install.sh puts a file"
    elif [ -f "$2" ] && [ ! -L "$2" ] && [ "$5" -gt 1 ]; then echo "$2 has other names too ($5 hard links)"
    elif [ "$1" = kept ] && [ -f "$2" ] && [ ! -L "$2" ]; then
      case $6 in
        ????????w?) echo "every account can write $2 ($6)" ;;
        ?????w????) [ "$4" = 0 ] || echo "the group $(getent group "$4" | cut -d: -f1) can write $2 ($6)" ;;
      esac
    fi
  elif [ -L "$2" ] || [ ! -d "$2" ]; then
    echo "$2 is not a folder of its own (a link or a file stands there)"
  else
    case $6 in
      ?????????[tT]) [ "$1" = above ] && return 0 ;;
    esac
    case $6 in
      ????????w?) echo "every account can write in $2 ($6)" ;;
      ?????w????) [ "$4" = 0 ] || echo "the group $(getent group "$4" | cut -d: -f1) can write in $2 ($6)" ;;
    esac
  fi
}

# The folders above $1 that exist, from / down.
folders_above() {
  p=$1
  while [ "$p" != / ]; do
    p=$(dirname "$p")
    [ ! -d "$p" ] || printf '%s\n' "$p"
  done | tac
}

# Says why root cannot trust the installation at the prefix, nothing when it
# can: every folder on its path and on the menus' folder's path, every
# folder, file and spare name (.new) install.sh writes or removes, and every
# entry of the share folder (what lies there goes into every new data
# folder) is root's and no other account can write in it; install.ini is a
# file of its own.
installation_distrust() {
  {
    folders_above "$prefix" | sed 's/^/above /'
    for d in "" bin share "share/$app" share/applications share/icons share/icons/hicolor \
      share/icons/hicolor/scalable share/icons/hicolor/scalable/apps; do
      printf 'folder %s\n' "$prefix${d:+/$d}"
    done
    for f in "bin/$app" "$entry" "$icon" "share/applications/$app.installations"; do
      printf 'file %s\nfile %s.new\n' "$prefix/$f" "$prefix/$f"
    done
    if [ -n "$menu" ]; then
      folders_above "$menu" | sed 's/^/above /' && printf 'above %s\n' "$menu"
      for d in applications icons icons/hicolor icons/hicolor/scalable icons/hicolor/scalable/apps; do
        printf 'folder %s\n' "$menu/$d"
      done
      for f in "applications/$app.desktop" "icons/hicolor/scalable/apps/$app.svg" "applications/$app.installations"; do
        printf 'file %s\nfile %s.new\n' "$menu/$f" "$menu/$f"
      done
    fi
  } | while read -r kind p; do
    why=$(entry_distrust "$kind" "$p")
    [ -z "$why" ] || { printf '%s\n' "$why"; break; }
  done
  # Below the share folder, the first entry that is not root's alone.
  if [ -d "$share" ] && [ ! -L "$share" ]; then
    p=$(find "$share" -mindepth 1 \( ! -uid 0 -o -type f -links +1 -o -name "$(printf '*\n*')" \
      -o ! -type l \( -perm -0002 -o -perm -0020 ! -gid 0 \) \) -print -quit)
    if [ -n "$p" ]; then
      if [ -d "$p" ] && [ ! -L "$p" ]; then why=$(entry_distrust folder "$p"); else why=$(entry_distrust kept "$p"); fi
      printf '%s\n' "${why:-"$p has a line break in its name"}"
    fi
  fi
  if [ -e "$share/install.ini" ] || [ -L "$share/install.ini" ]; then
    [ -f "$share/install.ini" ] && [ ! -L "$share/install.ini" ] || echo "$share/install.ini is not a file of its own"
  fi
}

# Ends when root cannot trust the installation: another account could have
# put there a link that root would write, give away or delete through, or a
# file that every new data folder would take as the installation's.
refuse_distrust() {
  why=$(installation_distrust | head -1)
  [ -n "$why" ] || return 0
  echo "refused: $why; another account could put a link there that root would write, give away or delete through, or a file that every cashier's new data folder takes as the installation's" >&2
  echo "look through it and remove what the installation does not hold (or make it root's alone), or install into another prefix (the default /opt/$app)" >&2
  exit 1
}
