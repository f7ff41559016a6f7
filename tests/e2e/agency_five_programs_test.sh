#!/usr/bin/env bash
# Five programs of five agents on one storage drive in PostgreSQL, editing
# and searching at once: each changes the occupation of a client of its own
# and then searches the clients' key words for its new word. Every change is
# read back by SQL and from the DOS files copy-drive writes; each agent's
# search marked that agent's client alone, and no other agent's marks.
BIN="$1"
source "$(dirname "$0")/agency_harness.sh" || exit 1

agents=(ann bob cid dee eve)
words=(Quokka Narwhal Axolotl Pangolin Wombat)  # in no sample client
ag_setup 30
mapfile -t names < <(ag_names)
for word in "${words[@]}"; do
  e2e_expect "sample clients holding $word" \
    "$(ag_sql -v w="%$word%" <<<"SELECT count(*) FROM clientdb.records
      WHERE clientdb.cp437_text(data) ILIKE :'w'")" 0
done
for agent in "${agents[@]}"; do ag_start "$agent"; done

# each COMMAND...: runs the command for every agent k with $agent, $k set.
each() {
  local k
  for k in "${!agents[@]}"; do
    agent="${agents[k]}" client="${names[k * 6 + 1]}" word="${words[k]}" "$@"
  done
}
open_own() { ag_open "$agent" "$client"; }
edit_own() { ag_set_occupation "$agent" "$word keeper"; ag_keys "$agent" PageDown; }
wait_page2() { ag_wait "$agent" 'Page 2 of 2' 30 || fail "$agent: no second page"; }
store() { ag_keys "$agent" PageDown; }
wait_list() { ag_wait "$agent" 'Clients Available:' 30 || fail "$agent: the save did not end on the list"; }
search() {
  ag_keys "$agent" F5  # the client data alone: no screen system to choose
  ag_wait "$agent" 'SEARCH TYPE SELECTION' 20 || fail "$agent: [F5] opened no search types"
  ag_keys "$agent" End Up Space Enter
  ag_wait "$agent" 'File Key Word' 20 || fail "$agent: no key word window"
  ag_type "$agent" "${word,,}"
  ag_keys "$agent" Enter
}
wait_result() {
  ag_wait "$agent" 'Matching client files:' 60 || fail "$agent: no search result"
  ag_screen "$agent" | grep -q "Matching client files: 1 out of 30\." ||
    fail "$agent: the search did not find its one client"
  ag_keys "$agent" Enter
  ag_wait "$agent" 'Clients Available:' 20 || fail "$agent: no list after the search"
}

# The agents step together: a step is sent to all five before any waits.
each open_own
each edit_own
each wait_page2
each store
each wait_list
each search
each wait_result

check_sql() {
  e2e_expect "$agent's client in SQL" "$(ag_field "$client" s4_f9)" "$word keeper"
  e2e_expect "$agent's marks" "$(ag_marked "$agent" | tr '\n' '|')" "$client|"
}
each check_sql
e2e_expect "clients in the tables" "$(ag_names | wc -l)" 30
for agent in "${agents[@]}"; do ag_quit "$agent"; done

dos="$E2E_HOME/dos"
ag_copy_out "$dos"
check_dos() { e2e_expect "$agent's client in the DOS files" "$(ag_dos_field "$dos" "$client" 4 9)" "$word keeper"; }
each check_dos
e2e_expect "entries in MASTER.KEY" "$(e2e_key_count "$dos/MASTER.KEY")" 30
echo PASS
