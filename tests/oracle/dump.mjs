// Prints every user table of a Jet file as JSON lines, for the writer's round-trip tests:
// first the table names, then for each table {"table": name, "columns": [[name, type], ...]}
// followed by one array of values a row. Dates are milliseconds since 1970 (UTC), binary
// values hex; everything else as mdb-reader returns it.
import { readFileSync } from "node:fs";
import MDBReader from "mdb-reader";

const reader = new MDBReader(readFileSync(process.argv[2]));
const names = reader.getTableNames();
const out = [JSON.stringify(names)];
for (const name of names) {
    const table = reader.getTable(name);
    const columns = table.getColumns();
    out.push(JSON.stringify({ table: name, columns: columns.map((c) => [c.name, c.type]) }));
    for (const row of table.getData()) {
        const values = columns.map((c) => {
            const v = row[c.name];
            if (v instanceof Date) return v.getTime();
            if (Buffer.isBuffer(v)) return v.toString("hex");
            return v;
        });
        out.push(JSON.stringify(values));
    }
}
process.stdout.write(out.join("\n") + "\n");
