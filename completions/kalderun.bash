# bash completion for kalderun: the classic parameters and options, and the
# subcommand locate with its options and their values.

_kalderun_locate() {
  case $prev in
    --units)
      COMPREPLY=($(compgen -W "nm sm km" -- "$cur"))
      return
      ;;
    --format)
      COMPREPLY=($(compgen -W "text json csv pdf svg png" -- "$cur"))
      return
      ;;
    --paper)
      COMPREPLY=($(compgen -W "letter a4" -- "$cur"))
      return
      ;;
    --data | --input)
      _filedir
      return
      ;;
    --output)
      _filedir -d
      return
      ;;
    --radius | --stations | --airports)
      return
      ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "--units --radius --stations --airports --format --paper
      --output --data --input --wgs84 --help -h" -- "$cur"))
  fi
}

_kalderun() {
  local cur prev words cword split
  _init_completion -s || return

  if ((cword > 1)) && [[ ${words[1]} == locate ]]; then
    _kalderun_locate
    return
  fi
  local options="--help -h --version -V --data-path"
  if ((cword == 1)); then
    COMPREPLY=($(compgen -W "locate $options S N K P+ P-" -- "$cur"))
    return
  fi
  # An option anywhere ends the program at once; after "--" every word is a
  # parameter.
  local i
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      --) break ;;
      --help | -h | --version | -V | --data-path) return ;;
    esac
  done
  # A word of "-" and a digit or "$" is a radius, not an option.
  if [[ $cur == -* && $cur != -[0-9\$]* ]] && ((i == cword)); then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi
  # The classic parameters: a unit, a printer switch and a radius, at most three.
  ((cword <= 3)) && COMPREPLY=($(compgen -W "S N K P+ P-" -- "$cur"))
}

complete -F _kalderun kalderun
