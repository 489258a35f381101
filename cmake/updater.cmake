# Where the program looks for updates and the key updates must be signed with. Fixed at build
# time; a normal build has no way to change them while it runs.
set(KORVESTA_UPDATE_ENDPOINT "https://updates.trevalis.dev/downloads/korvesta/latest.json"
    CACHE STRING "HTTPS address of the update manifest")
# The base64 text of a minisign public key file. The secret half of this default is not kept
# with the sources: a release build sets the maker's release key here.
set(KORVESTA_UPDATE_PUBLIC_KEY
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgOEQ5M0IzMTFGQjhBOUVFRApSV1R0bm9yN0ViT1RqVEJUeFMxZWp0MnQzbG0wcHcxcVNTYVIxYWNlOEs0TGUyOEJ4OVd4bXJVUwo="
    CACHE STRING "minisign public key (base64 text form) that updates are verified against")

set_source_files_properties(${PROJECT_SOURCE_DIR}/src/update/updater.cpp PROPERTIES COMPILE_DEFINITIONS
  "KORVESTA_UPDATE_ENDPOINT=\"${KORVESTA_UPDATE_ENDPOINT}\";KORVESTA_UPDATE_PUBLIC_KEY=\"${KORVESTA_UPDATE_PUBLIC_KEY}\"")
