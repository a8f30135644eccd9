# bash completion for glyphwash: commands, their options, code pages, tables and folders.

_glyphwash() {
  local cur prev command i
  COMPREPLY=()
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  command=
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      list|apply|rollback|log|help) command=${COMP_WORDS[i]}; break ;;
    esac
  done

  case $prev in
    --from-encoding)
      COMPREPLY=($(compgen -W "auto CP1252 CP850 CP437 CP1250 ISO-8859-2 CP852 CP1251 KOI8-R KOI8-U CP866 ISO-8859-7 CP1253 CP1254 CP1257 CP1255 CP1256 CP874" -- "$cur"))
      return ;;
    --table)
      COMPREPLY=($(compgen -W "default ascii" -- "$cur") $(compgen -f -- "$cur"))
      return ;;
  esac

  if [ -z "$command" ]; then
    if [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W "--help --version" -- "$cur"))
    else
      # The window takes one FOLDER too.
      COMPREPLY=($(compgen -W "list apply rollback log help" -- "$cur") $(compgen -d -- "$cur"))
    fi
    return
  fi
  if [[ $cur == -* ]]; then
    case $command in
      list) COMPREPLY=($(compgen -W "-r --recursive --all --from-encoding --table --help --" -- "$cur")) ;;
      apply) COMPREPLY=($(compgen -W "-r --recursive --from-encoding --table --help --" -- "$cur")) ;;
      rollback) COMPREPLY=($(compgen -W "-r --recursive --help --" -- "$cur")) ;;
      log) COMPREPLY=($(compgen -W "--move --help" -- "$cur")) ;;
    esac
    return
  fi
  case $command in
    list|apply|rollback) COMPREPLY=($(compgen -d -- "$cur")) ;;
    log) [[ " ${COMP_WORDS[*]} " == *" --move "* ]] && COMPREPLY=($(compgen -d -- "$cur")) ;;
  esac
}
complete -o filenames -F _glyphwash glyphwash
