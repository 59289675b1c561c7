# bash completion for kalderun: the classic parameters and options, and the
# subcommand locate with its options and their values.

_kalderun_locate() {
  case $prev in
    --units)
      COMPREPLY=($(compgen -W "nm sm km" -- "$cur"))
      return
      ;;
    --format)
      COMPREPLY=($(compgen -W "text json csv" -- "$cur"))
      return
      ;;
    --data | --input)
      _filedir
      return
      ;;
    --radius | --stations | --airports)
      return
      ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "--units --radius --stations --airports --format --data
      --input --wgs84 --help" -- "$cur"))
  fi
}

_kalderun() {
  local cur prev words cword split
  _init_completion -s || return

  if ((cword > 1)) && [[ ${words[1]} == locate ]]; then
    _kalderun_locate
    return
  fi
  if ((cword == 1)); then
    COMPREPLY=($(compgen -W "locate --help -h --version --data-path S N K P+ P-" -- "$cur"))
    return
  fi
  case ${words[1]} in
    --help | -h | --version | --data-path) return ;;
  esac
  # The classic parameters: a unit, a printer switch and a radius, at most three.
  ((cword <= 3)) && COMPREPLY=($(compgen -W "S N K P+ P-" -- "$cur"))
}

complete -F _kalderun kalderun
