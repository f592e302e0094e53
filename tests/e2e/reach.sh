#!/usr/bin/env bash
# Where a search may go, on a real tree: --from/-C, --exclude and
# HOPDIR_EXCLUDE, and the closest names after a search that found nothing,
# which never change the exit code or standard output.
source "$(dirname "$0")/lib.sh"

cd "$work" || exit 1
top=$(pwd -P)

mkdir -p srv/www/app/logs srv/www/api home/u/init.d "home/u/my docs/old" etc/init.d
mkdir -p p/node_modules/hop p/xnodes/hop p/src/node_modules/deep p/src/Node.egg-info/x \
  p/src/target p/Build/out p/build2/out
touch srv/file
# Subtrees for worker threads to walk ahead, only one of them without the name excluded.
mkdir -p w/a1/node_modules/z w/a2/node_modules/z w/a3/keep/z w/a4/node_modules/z
# A link, then "..": taken by text, as the caller's cd takes it.
ln -s srv/www/app lnk
mkdir -p usr/local usr/locale usr/share usr/lib usr/bin usr/include
ln -s ../srv/www usr/lib-link
touch usr/lcal
# Equally close names come in listing order.
www_first=$(first_listed srv/www api app)
www_second=api
[ "$www_first" = api ] && www_second=app

run_cases() {
  local name code want dir args envs
  while IFS='|' read -r name code want dir envs args; do
    read -r -a argv <<<"$args"
    envv=()
    [ "$envs" = - ] || read -r -a envv <<<"$envs"
    if [ "$code" = 0 ]; then err=""; else err=$want; want=""; fi
    check_in "$dir" "$name" "$code" "$want" "$err" env "${envv[@]}" "$bin" "${argv[@]}"
  done
}

# name | code | stdout, or stderr when code is 1 | run from | environment | arguments
run_cases <<EOF_CASES
from: absolute|0|cd $top/srv/www/app/logs|usr|-|--from $top/srv/www ap lo
from: relative to the current folder|0|cd $top/srv/www/app|srv|-|-C www ap
from: joined with =|0|cd $top/srv/www/app|srv|-|--from=www ap
from: joined to -C|0|cd $top/srv/www/api|srv|-|-Cwww api
from: several, each below the one before|0|cd $top/srv/www/api|usr|-|-C $top/srv -C www api
from: .. climbs out of the current folder|0|cd $top/srv/www/api|srv/www/app|-|-C .. api
from: dot and empty parts go|0|cd $top/srv/www/api|srv|-|-C ./www//. api
from: a link, then .., by text as cd takes it|0|cd $top/srv/www/api|srv|-|-C www/app/../../www/lnk-free/.. api
from: a link, then .. is the folder the link is in|1|$NOT_FOUND|.|-|-C lnk/.. api
from: never climbs above the start|1|$NOT_FOUND Nothing in $top/srv/www matches "lo".|.|-|-C srv/www lo
from: fragments as typed, no "." start|0|cd $top/home/u/init.d|srv|-|-C $top/home/u .d
from: a missing folder|1|hopdir: --from $top/nope: No such file or directory|.|-|-C nope x
from: a file|1|hopdir: --from $top/srv/file: Not a directory|.|-|-C srv/file x
from: the separator rule holds|1|$SEPARATOR|.|-|-C srv a/b
from: a missing argument|1|hopdir: option -C needs an argument. Try 'hopdir --help'.|.|-|-C
exclude: nothing changes without|0|cd $top/p/node_modules/hop|p|-|.nod hop
exclude: a name|0|cd $top/p/xnodes/hop|p|-|--exclude node_modules .nod hop
exclude: letters in either case|0|cd $top/p/xnodes/hop|p|-|--exclude=NODE_Modules .nod hop
exclude: the whole name only|0|cd $top/p/node_modules/hop|p|-|--exclude node .nod hop
exclude: a star|1|$NOT_FOUND Every folder in $top/p that matches "nod" is excluded.|p|-|--exclude *node* .nod hop
exclude: a set and a question mark|0|cd $top/p/build2/out|p|-|--exclude [bB]uil? .buil out
exclude: a negated set|0|cd $top/p/Build/out|p|-|--exclude build[!a-z] .buil out
exclude: a deeper level|1|$NOT_FOUND Nothing in $top/p/src/Node.egg-info matches "dee".|p|-|--exclude node_modules .src nod dee
exclude: the last level|1|$NOT_FOUND Every folder in $top/p/src that matches "egg" is excluded.|p|-|--exclude *.egg-info .src egg
exclude: from the environment|0|cd $top/p/xnodes/hop|p|HOPDIR_EXCLUDE=::target:node_modules:|.nod hop
exclude: the environment and the option|1|$NOT_FOUND Every folder in $top/p that matches "nod" is excluded.|p|HOPDIR_EXCLUDE=node_modules|--exclude xnodes .nod hop
exclude: an empty environment list|0|cd $top/p/node_modules/hop|p|HOPDIR_EXCLUDE=|.nod hop
exclude: in the workers' subtrees|0|cd $top/w/a3/keep/z|w|HOPDIR_PARALLEL_AFTER=0 HOPDIR_THREADS=4|--exclude node_modules .a e z
closest: a swap|1|$NOT_FOUND Nothing in $top/usr matches "lcoal". Did you mean "local" or "locale"?|usr|-|.lcoal
closest: the fragment as typed|1|$NOT_FOUND Nothing in $top/usr matches "SHRAE". Did you mean "share"?|usr|-|.SHRAE
closest: at most three, links to folders too|1|$NOT_FOUND Nothing in $top/usr matches "lbi". Did you mean "lib", "bin" or "lib-link"?|usr|-|.lbi
closest: a letter left out|1|$NOT_FOUND Nothing in $top/usr matches "incude". Did you mean "include"?|usr|-|.incude
closest: a deeper level|1|$NOT_FOUND Nothing in $top/srv/www matches "apx". Did you mean "$www_first" or "$www_second"?|srv|-|.www apx
closest: nothing close|1|$NOT_FOUND Nothing in $top/usr matches "zzzz".|usr|-|.zzzz
closest: no file and nothing excluded|1|$NOT_FOUND Nothing in $top/usr matches "lcoal". Did you mean "locale"?|usr|-|--exclude local .lcoal
closest: with --list, standard output stays empty|1|$NOT_FOUND Nothing in $top/usr matches "shrae". Did you mean "share"?|usr|-|--list .shrae
EOF_CASES

# Blanks need quoting on the command line, so outside the table.
check "from: blanks in the path" 0 "cd $top/home/u/my docs/old" "" "$bin" -C "home/u/my docs" ol
check_in p "exclude: with --list" 0 "$top/p/xnodes/hop
" "" "$bin" --exclude node_modules --list .nod hop
check_in w "exclude: with --list in the workers' subtrees" 0 "$top/w/a3/keep/z
" "" env HOPDIR_PARALLEL_AFTER=0 HOPDIR_THREADS=4 "$bin" --exclude node_modules --list .a e z

finish
