# The German locale the tests run under, as on a depot's PC; sourced by scripts/test.sh.
# Where the system has none, it is made in the build folder, which needs no root, and found
# through LOCPATH, exported to all that runs after.

# Whether the C library finds the locale (through LOCPATH where that is set).
german_locale_found() { [ "$(env LC_ALL=de_DE.UTF-8 locale charmap 2>/dev/null)" = "UTF-8" ]; }

# german_locale_for_tests BUILD: fails with one line naming what root runs to make the locale
# where it cannot be made here.
german_locale_for_tests() {
    german_locale_found && return 0
    export LOCPATH="$1/locale"
    if ! german_locale_found; then
        echo "Making the locale de_DE.UTF-8 in $LOCPATH"
        mkdir -p "$LOCPATH"
        # warnings about the locale's sources end localedef with 1 all the same
        localedef -i de_DE -f UTF-8 "$LOCPATH/de_DE.UTF-8" >/dev/null 2>&1 || true
    fi
    german_locale_found && return 0
    unset LOCPATH
    echo "The locale de_DE.UTF-8 is missing and cannot be made here; as root run:" \
        "echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen && locale-gen" >&2
    return 1
}
