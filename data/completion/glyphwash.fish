# fish completion for glyphwash: commands, their options, code pages, tables and folders.

set -l commands list apply rollback log help
set -l pages auto CP1252 CP850 CP437 CP1250 ISO-8859-2 CP852 CP1251 KOI8-R KOI8-U CP866 ISO-8859-7 CP1253 CP1254 CP1257 CP1255 CP1256 CP874

complete -c glyphwash -f
complete -c glyphwash -n "not __fish_seen_subcommand_from $commands" -a list -d "Show what Apply would do"
complete -c glyphwash -n "not __fish_seen_subcommand_from $commands" -a apply -d "Rename as the window does"
complete -c glyphwash -n "not __fish_seen_subcommand_from $commands" -a rollback -d "Undo a folder's renames"
complete -c glyphwash -n "not __fish_seen_subcommand_from $commands" -a log -d "The folders that have a record"
complete -c glyphwash -n "not __fish_seen_subcommand_from $commands" -a help -d "Show the help"
complete -c glyphwash -n "not __fish_seen_subcommand_from $commands" -a "(__fish_complete_directories)" -d "Folder for the window"
complete -c glyphwash -n "not __fish_seen_subcommand_from $commands" -l help -d "Show the help"
complete -c glyphwash -n "not __fish_seen_subcommand_from $commands" -l version -d "Show the version"

complete -c glyphwash -n "__fish_seen_subcommand_from list apply rollback" -s r -l recursive -d "Also every folder below"
complete -c glyphwash -n "__fish_seen_subcommand_from list" -l all -d "Also the entries whose name would not change"
complete -c glyphwash -n "__fish_seen_subcommand_from list apply" -l from-encoding -x -a "$pages" -d "Code page of names that are not UTF-8"
complete -c glyphwash -n "__fish_seen_subcommand_from list apply" -l table -r -F -a "default ascii" -d "The table to wash with"
complete -c glyphwash -n "__fish_seen_subcommand_from list apply rollback" -a "(__fish_complete_directories)"
complete -c glyphwash -n "__fish_seen_subcommand_from log" -l move -d "Move the record of folder OLD to folder NEW"
complete -c glyphwash -n "__fish_seen_subcommand_from log; and __fish_seen_argument -l move" -a "(__fish_complete_directories)"
