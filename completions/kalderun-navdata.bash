# bash completion for kalderun-navdata: its options, folders and files, and
# the values of --types and --states (comma-separated lists).

# Completes the last item of a comma-separated list in $cur from the words
# given; whole-list words (the second argument) only as the first item.
_kalderun_navdata_list() {
  local items=$1 whole=$2 head="" last=$cur
  if [[ $cur == *,* ]]; then
    head=${cur%,*},
    last=${cur##*,}
  else
    items="$items $whole"
  fi
  COMPREPLY=($(compgen -P "$head" -W "$items" -- "$last"))
  # A list goes on after a comma, so no blank after an item; a whole-list
  # word ends the value.
  if ((${#COMPREPLY[@]} != 1)) || [[ " $whole " != *" ${COMPREPLY[0]} "* ]]; then
    compopt -o nospace
  fi
}

_kalderun_navdata() {
  local cur prev words cword split
  _init_completion -s || return

  case $prev in
    -i | --input | -o | --output)
      _filedir -d
      return
      ;;
    --nasr | --navaids | --airports)
      _filedir '@(csv|CSV)'
      return
      ;;
    -t | --types)
      _kalderun_navdata_list "small medium large seaplane heliport balloonport closed" "all"
      return
      ;;
    -s | --states)
      _kalderun_navdata_list "AL AR AZ CA CO CT DC DE FL GA IA ID IL IN KS KY LA MA MD ME
        MI MN MO MS MT NC ND NE NH NJ NM NV NY OH OK OR PA RI SC SD TN TX UT VA VT WA WI
        WV WY AK HI" "all contiguous"
      return
      ;;
    -c | --country)
      COMPREPLY=($(compgen -W "US CA MX" -- "$cur"))
      return
      ;;
    -b | --box | --airports-date)
      return
      ;;
  esac
  COMPREPLY=($(compgen -W "--input --nasr --navaids --airports --airports-date --output
    --country --states --box --types --dry-run --progress --no-progress --help --version" -- "$cur"))
}

complete -F _kalderun_navdata kalderun-navdata
