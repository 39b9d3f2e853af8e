# Sourced by the scripts that run Windows programs under Wine: the loader, and a quiet 64-bit
# prefix without desktop integration or Mono and Gecko prompts. The caller sets WINEPREFIX.
wine_loader=/usr/lib/wine/wine64
[ -x "$wine_loader" ] || wine_loader=$(command -v wine64 || command -v wine)
export WINEDEBUG=-all
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
