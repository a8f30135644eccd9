#!/bin/sh
# Runs the built program for help2man, with its --help cut before the Files
# section: that names the paths of this build and of whoever builds it. The
# manual page's own FILES section says where an installed program keeps them.
# "Exit status:" becomes help2man's mark for a section of its own.
# Usage: help_for_man.sh <program> --help | --version
program=$1
shift
# A program that fails here fails the build rather than leave an empty page.
# In English, whatever language the builder reads (LANGUAGE counts outside "C").
text=$(LANGUAGE= LC_ALL=C.UTF-8 "$program" "$@") || exit
printf '%s\n' "$text" | sed -e '/^Files:$/,$d' -e 's/^Exit status:$/*Exit status*/'
