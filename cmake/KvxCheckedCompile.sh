#!/bin/sh
# KvxCheckedCompile.sh <cmake> <KvxFolderOrder.cmake> <src-dir> <folder> <forms> <compile command...>
# A compiler launcher: runs the compile, then checks the files the compiler
# opened, as its dependency output (-MF) names them, against the folder
# order. A compile that fails the check leaves no object, so that the next
# build compiles the file again instead of taking the old object as done.
cmake=$1 script=$2 src=$3 folder=$4 forms=$5
shift 5
"$@" || exit
depfile='' object='' previous=''
for arg in "$@"; do
  case $previous in
    -MF) depfile=$arg ;;
    -o) object=$arg ;;
  esac
  previous=$arg
done
if [ -z "$depfile" ]; then
  echo "KvxCheckedCompile.sh: the compile wrote no dependency file (-MF) to check" >&2
  rm -f "$object"
  exit 1
fi
"$cmake" -DKVX_DEPFILE="$depfile" -DKVX_BASE="$PWD" -DKVX_SRC="$src" -DKVX_FOLDER="$folder" \
  -DKVX_FORMS="$forms" -P "$script" && exit 0
rm -f "$object"
exit 1
