# bash completion for kalderun: the classic parameters and options, and the
# subcommands locate, cells, pattern, serve and assign with their options and
# their values.

# The values of the options every subcommand has (the three take the same
# formats); false when $prev is none of them.
_kalderun_shared_values() {
  case $prev in
    --units) COMPREPLY=($(compgen -W "nm sm km" -- "$cur")) ;;
    --format)
      COMPREPLY=($(compgen -W "text json csv geojson kml gpx fpl foreflight pdf svg png" -- "$cur"))
      ;;
    --paper) COMPREPLY=($(compgen -W "letter a4" -- "$cur")) ;;
    --output) _filedir -d ;;
    --date) COMPREPLY=($(compgen -W "$(date -u +%F)" -- "$cur")) ;;
    *) return 1 ;;
  esac
}

_kalderun_locate() {
  _kalderun_shared_values && return
  case $prev in
    --data | --input)
      _filedir
      return
      ;;
    --radius | --stations | --airports | --jobs | --sortie)
      return
      ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "--units --radius --stations --airports --format --paper
      --output --data --input --jobs --date --sortie --progress --no-progress --wgs84 --help -h" -- "$cur"))
  fi
}

_kalderun_cells() {
  _kalderun_shared_values && return
  case $prev in
    --data | --area)
      _filedir
      return
      ;;
    --radius | --width | --route | --sortie)
      return
      ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "--radius --route --width --area --quarters --units --format
      --paper --output --data --date --sortie --progress --no-progress --wgs84 --help -h" -- "$cur"))
  fi
}

_kalderun_assign() {
  _kalderun_shared_values && return
  case $prev in
    --data | --area)
      _filedir
      return
      ;;
    --aircraft | --radius | --width | --route | --spacing | --speed | --from | --depart | --endurance)
      return
      ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "--aircraft --radius --route --width --area --quarters --spacing
      --speed --from --depart --endurance --units --format --paper --output --data --date --progress --no-progress
      --wgs84 --help -h" -- "$cur"))
  fi
}

_kalderun_pattern() {
  _kalderun_shared_values && return
  case $prev in
    --data | --area)
      _filedir
      return
      ;;
    --start)
      case ${words[2]} in
        creeping) COMPREPLY=($(compgen -W "left right" -- "$cur")) ;;
        *) COMPREPLY=($(compgen -W "nw ne sw se" -- "$cur")) ;;
      esac
      return
      ;;
    --legs)
      [[ ${words[2]} == parallel ]] && COMPREPLY=($(compgen -W "ew ns" -- "$cur"))
      return
      ;;
    --traversals)
      COMPREPLY=($(compgen -W "1 3 5" -- "$cur"))
      return
      ;;
    --spacing | --radius | --speed | --first | --from | --depart | --endurance | --sortie | \
      --axis | --route)
      return
      ;;
  esac
  if ((cword == 2)); then
    COMPREPLY=($(compgen -W "parallel creeping trackline square sector" -- "$cur"))
  elif [[ $cur == -* ]]; then
    local own="--spacing --radius --legs --start --area --whole-minutes --axis --route
      --traversals --return --first --left"
    case ${words[2]} in
      parallel) own="--spacing --legs --start --area --whole-minutes" ;;
      creeping) own="--spacing --axis --start --area --whole-minutes" ;;
      trackline) own="--route --spacing --traversals --return" ;;
      square) own="--spacing --legs --first --left" ;;
      sector) own="--radius --first" ;;
    esac
    COMPREPLY=($(compgen -W "$own --speed --from --depart --endurance --units
      --format --paper --output --data --date --sortie --progress --no-progress --wgs84 --help -h" -- "$cur"))
  fi
}

_kalderun_serve() {
  _kalderun_shared_values && return
  case $prev in
    --data)
      _filedir
      return
      ;;
    --web)
      _filedir -d
      return
      ;;
    --tiles)
      _filedir mbtiles
      return
      ;;
    --bind)
      COMPREPLY=($(compgen -W "127.0.0.1 ::1 0.0.0.0" -- "$cur"))
      return
      ;;
    --port | --sortie)
      return
      ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "--port --bind --web --tiles --data --units --wgs84 --date --format
      --paper --sortie --help -h" -- "$cur"))
  fi
}

_kalderun() {
  local cur prev words cword split
  _init_completion -s || return

  if ((cword > 1)); then
    case ${words[1]} in
      locate)
        _kalderun_locate
        return
        ;;
      cells)
        _kalderun_cells
        return
        ;;
      pattern)
        _kalderun_pattern
        return
        ;;
      serve)
        _kalderun_serve
        return
        ;;
      assign)
        _kalderun_assign
        return
        ;;
    esac
  fi
  local options="--help -h --version -V --data-path"
  if ((cword == 1)); then
    COMPREPLY=($(compgen -W "locate cells pattern serve assign $options S N K P+ P-" -- "$cur"))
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
