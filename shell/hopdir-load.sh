
# The installed hopdir.sh ends here: bash and zsh read their completion
# from the file beside it. (hopdir --init bash and --init zsh print that
# file in place of these lines.)
# _hopdir_load WORD SOURCE FILE: reads FILE, when it is there, from the
# folder of SOURCE, the file being read.
_hopdir_load() {
  case $2 in
    */*) "$1" set -- "$1" "${2%/*}/$3" ;;
    *) "$1" set -- "$1" "./$3" ;;
  esac
  if "$1" [ -r "$2" ]; then
    # One of the files installed beside this one, found as it runs.
    # shellcheck disable=SC1090
    . "$2"
  fi
}
# The file being read is BASH_SOURCE in bash, %x in zsh (in an eval:
# other shells could not read zsh's expansion).
# shellcheck disable=SC3028,SC3054
case ${BASH_VERSION-} in
  ?*)
    _hopdir_load builtin "${BASH_SOURCE-}" hopdir-complete.bash
    _hopdir_load builtin "${BASH_SOURCE-}" hopdir-keys.bash
    ;;
  *) ;;
esac
case ${ZSH_VERSION-} in
  '') \command unset -f _hopdir_load ;;
  *)
    \builtin eval '_hopdir_load builtin "${(%):-%x}" hopdir-complete.zsh'
    \builtin eval '_hopdir_load builtin "${(%):-%x}" hopdir-keys.zsh'
    \builtin unset -f _hopdir_load
    ;;
esac
