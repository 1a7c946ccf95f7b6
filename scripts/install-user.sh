#!/usr/bin/env bash
# Installs the game for the current user as a desktop program, or removes it again.
#   scripts/install-user.sh BUILD_DIR              install from a built and generated BUILD_DIR
#   scripts/install-user.sh --uninstall [--purge]  remove it; --purge also removes conf/ and data/
# Places (XDG_DATA_HOME when it is set to an absolute path, else ~/.local/share):
#   DATA/PlektoraVX/                      the program folder, laid out as ./run.sh lays out ./game
#   ~/.local/bin/plektoravx               the launcher
#   DATA/applications/ID.desktop          the menu entry
#   DATA/icons/hicolor/NxN/apps/ID.png    the icons
#   DATA/metainfo/ID.metainfo.xml         the description for software centres
# The player's conf/ and data/ are never touched once they exist: an install creates them only
# when they are missing, and an uninstall keeps them (with the chart exports) unless --purge.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
id=io.github.plektoravx.PlektoraVX
launcher_name=plektoravx
marker="# Launcher of PlektoraVX, written by ./run.sh --install"
icon_sizes=(48 64 128 256 512)

usage() {
  echo "usage: scripts/install-user.sh BUILD_DIR | --uninstall [--purge]" >&2
  exit 2
}

case "${HOME:-}" in
  /*) ;;
  *) echo "install-user: HOME is not an absolute path" >&2; exit 1 ;;
esac
# A relative XDG_DATA_HOME is invalid by the standard and is ignored.
case "${XDG_DATA_HOME:-}" in
  /*) data_home=$XDG_DATA_HOME ;;
  *) data_home=$HOME/.local/share ;;
esac
case "$HOME$data_home" in
  *$'\n'*) echo "install-user: a line break in HOME or XDG_DATA_HOME is not supported" >&2; exit 1 ;;
esac
program_dir=$data_home/PlektoraVX
bin_dir=$HOME/.local/bin
launcher=$bin_dir/$launcher_name
desktop_file=$data_home/applications/$id.desktop
metainfo_file=$data_home/metainfo/$id.metainfo.xml
icon_theme=$data_home/icons/hicolor

# The desktop caches are refreshed when their tools are installed; without them the desktop
# finds the files on its own. An icon cache is only kept current where one already exists: a
# new one that nobody refreshes would hide icons other programs add later.
refresh_desktop_caches() {
  if [ -d "$data_home/applications" ] && command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database -q "$data_home/applications" 2>/dev/null || true
  fi
  if [ -d "$icon_theme" ]; then
    touch "$icon_theme"
    if [ -f "$icon_theme/icon-theme.cache" ] && command -v gtk-update-icon-cache >/dev/null 2>&1; then
      gtk-update-icon-cache -q -t -f "$icon_theme" 2>/dev/null || true
    fi
  fi
}

# A word for a POSIX shell: single-quoted, each ' written as '\''.
shell_quote() {
  printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"
}

# An argument of a desktop entry's Exec key: double-quoted with " \` \$ and \\ escaped, % doubled,
# then every backslash doubled once more for the string value the key is.
exec_quote() {
  local quoted
  quoted=$(printf '%s' "$1" | sed -e 's/[\\"`$]/\\&/g' -e 's/%/%%/g')
  printf '"%s"' "$quoted" | sed 's/\\/\\\\/g'
}

# A plain string value of a desktop entry: backslashes doubled, a leading space as \s.
string_value() {
  printf '%s' "$1" | sed -e 's/\\/\\\\/g' -e 's/^ /\\s/'
}

# True when the launcher's place holds our own launcher: a plain file (not a link) with the marker
# line. Anything else there is the player's and is neither replaced nor removed.
launcher_is_ours() {
  [ -f "$launcher" ] && [ ! -L "$launcher" ] && grep -qxF "$marker" "$launcher"
}

install_user() {
  local build=$1
  if [ ! -x "$build/app/PlektoraVX" ] || [ ! -f "$build/content/.generated" ]; then
    echo "install-user: $build holds no built game with its content (run ./run.sh --install)" >&2
    exit 1
  fi
  # Checked before anything is installed, so a refused install leaves nothing half done.
  if { [ -e "$launcher" ] || [ -L "$launcher" ]; } && ! launcher_is_ours; then
    echo "install-user: $launcher exists and is not the launcher of PlektoraVX; it is left as it is." >&2
    echo "Move or rename it, then install again." >&2
    exit 1
  fi
  local icon
  for size in "${icon_sizes[@]}"; do
    icon=$build/content/icons/plektoravx-$size.png
    if [ ! -f "$icon" ]; then
      echo "install-user: $icon is missing (the content is older than the generator?)" >&2
      exit 1
    fi
  done

  "$source_dir/scripts/layout.sh" "$build" "$program_dir" --keep-player-folders

  mkdir -p "$bin_dir"
  local tmp=$launcher.pvx-tmp
  rm -f "$tmp"   # never written through a link left under the name
  {
    echo '#!/bin/sh'
    echo "$marker"
    echo "# The window class names the desktop entry, so docks show the game under its icon."
    echo ": \"\${SDL_VIDEO_X11_WMCLASS:=$id}\" \"\${SDL_VIDEO_WAYLAND_WMCLASS:=$id}\""
    echo "export SDL_VIDEO_X11_WMCLASS SDL_VIDEO_WAYLAND_WMCLASS"
    echo "cd $(shell_quote "$program_dir") || exit 1"
    echo 'exec ./PlektoraVX "$@"'
  } > "$tmp"
  chmod 755 "$tmp"
  mv -f "$tmp" "$launcher"

  mkdir -p "$data_home/applications"
  local exec_value try_exec
  exec_value=$(exec_quote "$launcher")
  try_exec=$(string_value "$launcher")
  # Replacement texts for sed: & and \ and the | delimiter taken literally.
  exec_value=$(printf '%s' "$exec_value" | sed 's/[&|\\]/\\&/g')
  try_exec=$(printf '%s' "$try_exec" | sed 's/[&|\\]/\\&/g')
  rm -f "$desktop_file.pvx-tmp"
  sed -e "s|@EXEC@|$exec_value|" -e "s|@TRYEXEC@|$try_exec|" \
    "$source_dir/scripts/desktop/$id.desktop.in" > "$desktop_file.pvx-tmp"
  mv -f "$desktop_file.pvx-tmp" "$desktop_file"

  for size in "${icon_sizes[@]}"; do
    mkdir -p "$icon_theme/${size}x${size}/apps"
    install -m 644 "$build/content/icons/plektoravx-$size.png" "$icon_theme/${size}x${size}/apps/$id.png"
  done

  mkdir -p "$data_home/metainfo"
  install -m 644 "$source_dir/scripts/desktop/$id.metainfo.xml" "$metainfo_file"

  refresh_desktop_caches
  echo "Installed PlektoraVX in $program_dir"
  echo "Start it from the desktop's menu or with: $launcher"
  case ":${PATH:-}:" in
    *":$bin_dir:"*) ;;
    *) echo "($bin_dir is not on your PATH: add it to start the game as $launcher_name)" ;;
  esac
}

uninstall_user() {
  local purge=$1
  if launcher_is_ours; then
    rm -f "$launcher"
  fi
  rm -f "$desktop_file" "$metainfo_file"
  for size in "${icon_sizes[@]}"; do
    rm -f "$icon_theme/${size}x${size}/apps/$id.png"
  done
  if [ -d "$program_dir" ]; then
    if [ "$purge" -eq 1 ]; then
      rm -rf "$program_dir"
    else
      # What the layout and the self-update put there; the player's conf/, data/ and chart
      # exports (output_img/, delay_output_img/) stay.
      (cd "$program_dir" && rm -rf PlektoraVX PlektoraVX.old PlektoraVX.pvx-tmp img sound KD KD.gvp locale temp)
      rmdir "$program_dir" 2>/dev/null || true
    fi
  fi
  refresh_desktop_caches
  if [ -d "$program_dir" ]; then
    echo "Removed PlektoraVX; your settings and songs stay in $program_dir (--purge removes them)"
  else
    echo "Removed PlektoraVX"
  fi
}

case "${1:-}" in
  --uninstall)
    purge=0
    case "${2:-}" in
      --purge) purge=1 ;;
      "") ;;
      *) usage ;;
    esac
    [ $# -le 2 ] || usage
    uninstall_user "$purge"
    ;;
  ""|-*) usage ;;
  *)
    [ $# -eq 1 ] || usage
    install_user "$1"
    ;;
esac
