/*
 * Creates the PostgreSQL tables of a storage drive, or brings older ones up to the version this
 * program knows. The SQL is kept as one script per version, each built on the result of the one
 * before; a new database gets version 1 and then runs the same later steps as an old one.
 * EnsureAgencySchema takes a lock, looks for the schema, reads its version and chooses between
 * creating, migrating, accepting and refusing. Scripts and version rows are written in one
 * transaction, so the recorded version matches the tables. Triggers inside the scripts keep the
 * change columns up to date without help from the program.
 */
#include "agency/agency_schema.h"

#include "platform/cp437.h"

namespace clientdb {
namespace {

// Version 1 of the tables of a storage drive in PostgreSQL, all in the schema
// clientdb. docs/agency-drive.md describes them; the comments are also put on
// the tables, so that \d+ in psql shows them.
constexpr char kSchemaV1[] = R"sql(
CREATE SCHEMA clientdb;

CREATE TABLE clientdb.schema_info (
  version integer NOT NULL,
  created timestamptz NOT NULL DEFAULT now()
);

-- One row per data file (MASTER, AGENT, each screen system's file): its key
-- file's header, and the bytes of the two files past what the other tables hold.
CREATE TABLE clientdb.data_files (
  file_id integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  base_name text NOT NULL UNIQUE CHECK (base_name <> '' AND base_name = upper(base_name)),
  key_order text NOT NULL CHECK (key_order IN ('name', 'client_record')),
  record_length integer NOT NULL CHECK (record_length BETWEEN 1 AND 65535),
  file_version bytea NOT NULL CHECK (length(file_version) = 4),
  entry_count integer NOT NULL DEFAULT 0 CHECK (entry_count BETWEEN 0 AND 32767),
  free_count integer NOT NULL DEFAULT 0 CHECK (free_count BETWEEN 0 AND 65535),
  next_record integer NOT NULL DEFAULT 1 CHECK (next_record BETWEEN 0 AND 65535),
  current_client integer NOT NULL DEFAULT 0 CHECK (current_client BETWEEN 0 AND 65535),
  reserved bytea NOT NULL DEFAULT '\x00000000000000000000000000000000'::bytea
    CHECK (length(reserved) = 16),
  created bytea NOT NULL CHECK (length(created) = 6),
  key_tail bytea NOT NULL DEFAULT '',
  record_tail bytea NOT NULL DEFAULT ''
);
COMMENT ON TABLE clientdb.data_files IS
  'A data file of the drive: the header of its key file. entry_count is the number of its rows in clientdb.entries, kept with each insertion and deletion; free_count and next_record are the free chain''s counts as the files keep them; key_tail holds the key file''s records past the entries (left over from deletions), record_tail the record file''s bytes past its last whole record.';

-- The entries of the key files. key_text is stored as the file holds it
-- (code page 437, blank-padded to 26 bytes); sort_key is its normalised
-- form, which orders the entries and makes a name unique within its file.
CREATE TABLE clientdb.entries (
  file_id integer NOT NULL REFERENCES clientdb.data_files ON DELETE CASCADE,
  key_text bytea NOT NULL CHECK (length(key_text) = 26),
  sort_key bytea NOT NULL,
  record_number integer NOT NULL CHECK (record_number BETWEEN 1 AND 32767),
  batch_flag integer NOT NULL DEFAULT 0,
  updated bytea NOT NULL CHECK (length(updated) = 6),
  PRIMARY KEY (file_id, sort_key),
  UNIQUE (file_id, record_number)
);
COMMENT ON TABLE clientdb.entries IS
  'The key entries in key order (ORDER BY sort_key). batch_flag is the mark as the files stored it; each agent''s own marks are in clientdb.marks.';

-- The records of the record files, in use or freed: a freed record keeps the
-- free chain's link in its first two bytes, as in the files.
CREATE TABLE clientdb.records (
  file_id integer NOT NULL REFERENCES clientdb.data_files ON DELETE CASCADE,
  record_number integer NOT NULL CHECK (record_number BETWEEN 1 AND 65535),
  data bytea NOT NULL,
  change_count bigint NOT NULL DEFAULT 1,
  PRIMARY KEY (file_id, record_number)
);
COMMENT ON COLUMN clientdb.records.change_count IS
  'Counts the writes of the record: a save compares the count it read with the stored one, so that another agent''s change is never overwritten unasked.';

-- NOTES.DTA: its header and its chain records.
CREATE TABLE clientdb.notes_file (
  only_row boolean PRIMARY KEY DEFAULT true CHECK (only_row),
  used_count integer NOT NULL DEFAULT 0,
  free_count integer NOT NULL DEFAULT 0,
  next_record integer NOT NULL DEFAULT 1,
  rest bytea NOT NULL DEFAULT '',
  tail bytea NOT NULL DEFAULT '',
  present boolean NOT NULL DEFAULT false
);
CREATE TABLE clientdb.notes (
  record_number integer PRIMARY KEY CHECK (record_number BETWEEN 1 AND 65535),
  data bytea NOT NULL CHECK (length(data) = 68)
);

-- Each agent's marks for the batch functions, and the client each agent
-- made current last (CLIENT.DB of a files drive keeps it for the one agent).
CREATE TABLE clientdb.marks (
  agent text NOT NULL,
  file_id integer NOT NULL,
  record_number integer NOT NULL,
  PRIMARY KEY (agent, file_id, record_number),
  FOREIGN KEY (file_id, record_number) REFERENCES clientdb.entries (file_id, record_number)
    ON DELETE CASCADE
);
CREATE TABLE clientdb.agent_state (
  agent text PRIMARY KEY,
  current_client integer NOT NULL DEFAULT 0
);

-- Code page 437 to Unicode, filled by the program, for the decoding functions.
CREATE TABLE clientdb.cp437 (
  code integer PRIMARY KEY CHECK (code BETWEEN 0 AND 255),
  glyph text NOT NULL
);

-- Stored text as a person reads it: code page 437 decoded, the NUL and blank
-- padding removed at the end.
CREATE FUNCTION clientdb.cp437_text(bytes bytea) RETURNS text
LANGUAGE sql STABLE STRICT AS $$
  SELECT rtrim(coalesce(string_agg(c.glyph, '' ORDER BY i), ''), ' ')
  FROM generate_series(0, length(bytes) - 1) AS i
  JOIN clientdb.cp437 AS c ON c.code = get_byte(bytes, i)
$$;

-- A Microsoft Binary Format single (4 bytes as stored); NULL for the empty
-- value FF FF FF FF.
CREATE FUNCTION clientdb.mbf_single(bytes bytea) RETURNS double precision
LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT CASE
    WHEN length(bytes) <> 4 OR bytes = '\xffffffff'::bytea THEN NULL
    WHEN get_byte(bytes, 3) = 0 THEN 0
    ELSE (CASE WHEN get_byte(bytes, 2) >= 128 THEN -1 ELSE 1 END)
         * ((8388608 + (get_byte(bytes, 2) % 128) * 65536 + get_byte(bytes, 1) * 256
             + get_byte(bytes, 0))::double precision)
         * power(2::double precision, get_byte(bytes, 3) - 152)
  END
$$;

-- A stamp or stored date (month, day, year of the century[, hour, minute,
-- second]) as text: 'MM-DD-YY' or 'MM-DD-YY HH:MM:SS'; NULL when all zero.
CREATE FUNCTION clientdb.stamp_text(bytes bytea) RETURNS text
LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT CASE
    WHEN bytes = '\x000000'::bytea OR bytes = '\x000000000000'::bytea THEN NULL
    WHEN length(bytes) = 3 THEN
      to_char(get_byte(bytes, 0), 'FM00') || '-' || to_char(get_byte(bytes, 1), 'FM00') || '-'
      || to_char(get_byte(bytes, 2), 'FM00')
    WHEN length(bytes) = 6 THEN
      to_char(get_byte(bytes, 0), 'FM00') || '-' || to_char(get_byte(bytes, 1), 'FM00') || '-'
      || to_char(get_byte(bytes, 2), 'FM00') || ' ' || to_char(get_byte(bytes, 3), 'FM00') || ':'
      || to_char(get_byte(bytes, 4), 'FM00') || ':' || to_char(get_byte(bytes, 5), 'FM00')
  END
$$;

-- The entries as a person reads them.
CREATE VIEW clientdb.entry_list AS
  SELECT f.base_name, clientdb.cp437_text(e.key_text) AS key_text, e.record_number,
         e.batch_flag, clientdb.stamp_text(e.updated) AS updated
  FROM clientdb.entries AS e JOIN clientdb.data_files AS f USING (file_id);

-- Another agent's program learns of a changed entry from this notification:
-- the payload is the data file's base name (one per file and transaction).
CREATE FUNCTION clientdb.notify_entries() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  changed integer := coalesce(NEW.file_id, OLD.file_id);
BEGIN
  PERFORM pg_notify('clientdb_entries',
                    (SELECT base_name FROM clientdb.data_files WHERE file_id = changed));
  RETURN NULL;
END
$$;
CREATE TRIGGER entries_changed AFTER INSERT OR UPDATE OR DELETE ON clientdb.entries
  FOR EACH ROW EXECUTE FUNCTION clientdb.notify_entries();

-- Builds clientdb.master_fields, one column per stored field of the master
-- screens, from the field list the program passes when the drive is created
-- (column names quoted here with %I, never pasted by the program).
-- kind: text, number, toggle (options: the toggle list), date, date_or_age (a date, or an
-- age of 1-2 digits stored as age 0 0), time.
CREATE FUNCTION clientdb.create_master_view(names text[], offsets integer[], lengths integer[],
                                            kinds text[], options text[])
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
  columns text := '';
  expression text;
  part text;
BEGIN
  FOR i IN 1 .. coalesce(array_length(names, 1), 0) LOOP
    part := format('substring(r.data FROM %s FOR %s)', offsets[i] + 1, lengths[i]);
    expression := CASE kinds[i]
      WHEN 'text' THEN format('nullif(clientdb.cp437_text(%s), '''')', part)
      WHEN 'number' THEN format('clientdb.mbf_single(%s)', part)
      WHEN 'toggle' THEN format('nullif(split_part(%L, '','', get_byte(r.data, %s)), '''')',
                                options[i], offsets[i])
      WHEN 'date' THEN format('clientdb.stamp_text(%s)', part)
      WHEN 'date_or_age' THEN format('CASE WHEN get_byte(r.data, %1$s) <> 0 AND '
                                     'get_byte(r.data, %1$s + 1) = 0 AND get_byte(r.data, %1$s + 2) = 0 '
                                     'THEN ''age '' || get_byte(r.data, %1$s) '
                                     'ELSE clientdb.stamp_text(%2$s) END', offsets[i], part)
      WHEN 'time' THEN format('CASE WHEN %1$s = ''\x0000''::bytea THEN NULL ELSE '
                              'to_char(get_byte(%1$s, 0), ''FM00'') || '':'' || '
                              'to_char(get_byte(%1$s, 1), ''FM00'') END', part)
    END;
    columns := columns || format(', %s AS %I', expression, names[i]);
  END LOOP;
  DROP VIEW IF EXISTS clientdb.master_fields;
  EXECUTE format('CREATE VIEW clientdb.master_fields AS '
                 'SELECT e.record_number AS client_number, clientdb.cp437_text(e.key_text) AS name%s '
                 'FROM clientdb.entries e JOIN clientdb.data_files f USING (file_id) '
                 'JOIN clientdb.records r ON r.file_id = e.file_id AND r.record_number = e.record_number '
                 'WHERE f.base_name = ''MASTER''', columns);
END
$$;

INSERT INTO clientdb.notes_file DEFAULT VALUES;
)sql";

// Version 2: what changed in the entries since a reader's last read, so that
// a program that holds a file's entries reads only those again. Each entry
// carries the transaction that last wrote it; a deleted entry leaves its
// record number with the transaction that deleted it (one row per record
// number at most). A reader keeps the server's snapshot of its read
// (pg_current_snapshot()) and later reads the rows of the transactions that
// snapshot did not see: in commit order or not, none is missed.
constexpr char kSchemaV1ToV2[] = R"sql(
ALTER TABLE clientdb.entries ADD COLUMN changed xid8 NOT NULL DEFAULT pg_current_xact_id();
CREATE INDEX entries_changed ON clientdb.entries (file_id, changed);
COMMENT ON COLUMN clientdb.entries.changed IS
  'The transaction that last wrote the entry: a program that holds the entries reads again those its last read did not see.';

CREATE TABLE clientdb.entry_deletions (
  file_id integer NOT NULL,
  record_number integer NOT NULL,
  changed xid8 NOT NULL DEFAULT pg_current_xact_id(),
  PRIMARY KEY (file_id, record_number)
);
CREATE INDEX entry_deletions_changed ON clientdb.entry_deletions (file_id, changed);
COMMENT ON TABLE clientdb.entry_deletions IS
  'The record number of each deleted entry with the transaction that deleted it, for the programs that hold the entries.';

CREATE FUNCTION clientdb.entry_written() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  NEW.changed := pg_current_xact_id();
  RETURN NEW;
END
$$;
CREATE TRIGGER entry_written BEFORE UPDATE ON clientdb.entries
  FOR EACH ROW EXECUTE FUNCTION clientdb.entry_written();

CREATE FUNCTION clientdb.entry_deleted() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  -- A whole data file that goes (replaced by a copy) leaves nothing behind.
  IF EXISTS (SELECT 1 FROM clientdb.data_files WHERE file_id = OLD.file_id) THEN
    INSERT INTO clientdb.entry_deletions (file_id, record_number) VALUES (OLD.file_id, OLD.record_number)
      ON CONFLICT (file_id, record_number) DO UPDATE SET changed = pg_current_xact_id();
  END IF;
  RETURN NULL;
END
$$;
CREATE TRIGGER entry_deleted AFTER DELETE ON clientdb.entries
  FOR EACH ROW EXECUTE FUNCTION clientdb.entry_deleted();
)sql";

// Version 3: the same for the records and the notes' chain records, so that
// a search that holds every record reads again only those written since
// its last read. Rows are never deleted one by one (a freed record is
// written, not removed); a reader that finds fewer rows than it holds reads
// them whole.
constexpr char kSchemaV2ToV3[] = R"sql(
ALTER TABLE clientdb.records ADD COLUMN changed xid8 NOT NULL DEFAULT pg_current_xact_id();
CREATE INDEX records_changed ON clientdb.records (file_id, changed);
COMMENT ON COLUMN clientdb.records.changed IS
  'The transaction that last wrote the record: a program that holds the records reads again those its last read did not see.';
ALTER TABLE clientdb.notes ADD COLUMN changed xid8 NOT NULL DEFAULT pg_current_xact_id();
CREATE INDEX notes_changed ON clientdb.notes (changed);
COMMENT ON COLUMN clientdb.notes.changed IS
  'The transaction that last wrote the chain record, as clientdb.records.changed.';

CREATE FUNCTION clientdb.row_written() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  NEW.changed := pg_current_xact_id();
  RETURN NEW;
END
$$;
CREATE TRIGGER record_written BEFORE UPDATE ON clientdb.records
  FOR EACH ROW EXECUTE FUNCTION clientdb.row_written();
CREATE TRIGGER notes_written BEFORE UPDATE ON clientdb.notes
  FOR EACH ROW EXECUTE FUNCTION clientdb.row_written();
)sql";

// Runs one script and records the version it leads to. schema_info gains a row per step and none
// is overwritten, so a database created at version 1 and migrated twice holds 1, 2 and 3, and the
// highest number is the current one. The caller must have a transaction open, otherwise a failure
// between the script and the row could leave changed tables under the old number.
AgencyStatus Migrate(SqlConnection& sql, const char* script, int to_version) {
  // The scripts hold many statements and take no parameters, so they go through ExecuteScript,
  // which reports through an SqlError that is empty on success. PostgreSQL can roll back CREATE
  // and ALTER like any other change, so a script that fails halfway need not leave half its
  // tables.
  if (SqlError migrated = sql.ExecuteScript(script); !migrated.empty()) {
    return AgencyStatus::FromSql(migrated);
  }
  // Written after the script, and only when it succeeded. The table's created column fills itself
  // with the time of the transaction.
  SqlResult version = sql.Execute("INSERT INTO clientdb.schema_info (version) VALUES ($1)",
                                  {SqlParam::Int(to_version)});
  return version.ok() ? AgencyStatus{} : AgencyStatus::FromSql(version.error());
}

// Brings tables of an earlier version to this one, step by step (inside the
// caller's transaction).
AgencyStatus MigrateFrom(SqlConnection& sql, int64_t found) {
  // Each step runs only for databases older than its result: from 1 both steps run, from 2 only
  // the last. The caller has already ruled out numbers below 1 and the current version. A further
  // version needs its own script here, and the present last step then needs a condition like this
  // one, or it would run again on tables that already have its columns.
  if (found < 2) {
    // Entries already stored get this transaction's number in the new column changed, so a reader
    // whose snapshot is older takes them all as changed and reads them again. The column's default
    // covers insertions only; the trigger entry_written renews the number on updates, and
    // entry_deleted records what a deletion would otherwise take away unseen.
    if (AgencyStatus v2 = Migrate(sql, kSchemaV1ToV2, 2); !v2.ok()) return v2;
  }
  // The number recorded here has to agree with kAgencySchemaVersion. If the constant were raised
  // alone, the next start would find the tables older than expected and run this script a second
  // time, which fails because the columns it adds exist.
  return Migrate(sql, kSchemaV2ToV3, 3);
}

}  // namespace

// Meant to run before other work on the tables, and harmless to repeat: on a current database it
// only takes the lock and reads. A failure at one of the steps returns its SQL error at once, and
// the later steps do not run.
AgencyStatus EnsureAgencySchema(SqlConnection& sql) {
  return InTransaction(sql, [&]() -> AgencyStatus {
    // One program creates the tables; another that starts at the same moment waits here.
    SqlResult lock = sql.Execute("SELECT pg_advisory_xact_lock(7426001)");
    if (!lock.ok()) return AgencyStatus::FromSql(lock.error());
    // A statement of its own after the lock, because under PostgreSQL's default isolation each
    // statement sees what was committed before it began. A program that had to wait therefore
    // finds the tables the other has just created. With one snapshot for the whole transaction it
    // could still see none.
    SqlResult present =
        sql.Execute("SELECT count(*) FROM pg_catalog.pg_namespace WHERE nspname = 'clientdb'");
    if (!present.ok()) return AgencyStatus::FromSql(present.error());
    // The schema's presence stands for all of its tables, since they are created in the same
    // transaction. The count returns one row even when nothing matches, so reading row 0 needs no
    // check.
    if (present.Int(0, 0) == 0) {
      // Version 1 is the base that the later scripts alter, so it has to stay as it is: a column
      // added to it directly would be missing from databases created earlier. Changes to the
      // tables belong in a new step.
      SqlError created = sql.ExecuteScript(kSchemaV1);
      if (!created.empty()) return AgencyStatus::FromSql(created);
      // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
      // All 256 codes get a row: cp437_text joins stored bytes with this table, and a byte without
      // a row would silently drop out of the decoded text.
      for (int code = 0; code < 256; ++code) {
        std::string glyph;
        // PostgreSQL text cannot hold a NUL character, so code 0 keeps an empty glyph. In
        // cp437_text a NUL byte then adds nothing to the result, which is how NUL padding
        // disappears. Other codes become UTF-8, which may take several bytes: code 130 is é,
        // stored as C3 A9.
        if (code != 0) AppendUtf8(Cp437ToUnicode(static_cast<uint8_t>(code)), glyph);
        // The glyphs go in as parameters, so the quote and the backslash among them need no
        // escaping.
        SqlResult row = sql.Execute("INSERT INTO clientdb.cp437 (code, glyph) VALUES ($1, $2)",
                                    {SqlParam::Int(code), SqlParam::Text(glyph)});
        if (!row.ok()) return AgencyStatus::FromSql(row.error());
      }
      // Recorded before the later steps, so that the list of versions begins with 1 on new
      // databases as on old ones.
      SqlResult version = sql.Execute("INSERT INTO clientdb.schema_info (version) VALUES (1)");
      if (!version.ok()) return AgencyStatus::FromSql(version.error());
      // Still the same transaction: other programs see the new database with all steps done or not
      // at all, never at version 1.
      return MigrateFrom(sql, 1);
    }
    // The highest number, as each step has added a row. If a schema named clientdb exists without
    // this table, the query fails and its error is returned; nothing is created over it.
    SqlResult version = sql.Execute("SELECT max(version) FROM clientdb.schema_info");
    if (!version.ok()) return AgencyStatus::FromSql(version.error());
    const int64_t found = version.Int(0, 0);
    // Only versions that the steps can start from are migrated. A number below 1 falls through to
    // the refusal, since no script leads on from it.
    if (found >= 1 && found < kAgencySchemaVersion) return MigrateFrom(sql, found);
    // What remains besides the current version is mostly a database written by a newer program. It
    // is refused with both numbers in the message and left unchanged: with 3 known here, tables of
    // version 4 give kWrongSchema, because there is no step backwards and the newer tables may
    // follow other rules.
    if (found != kAgencySchemaVersion) {
      return AgencyStatus::Failed(AgencyCode::kWrongSchema,
                                  "the database holds client tables of version " +
                                      std::to_string(found) + "; this program knows version " +
                                      std::to_string(kAgencySchemaVersion));
    }
    // The versions agree, so nothing was written; the end of the transaction just lets the next
    // waiting program go on.
    return {};
  });
}

}  // namespace clientdb
