#!/usr/bin/perl
# Writes the dBASE tables with memo fields that the memo tests read, through
# Debian's XBase module (package libdbd-xbase-perl): run in this folder.
use strict;
use warnings;
use XBase;

my $long = join '', map { sprintf "Line %03d of a note that spans more than one memo block.\r\n", $_ } 1 .. 30;
my @records = (
    [ 'SHORT', "Fragile \xfc\xe9 \x80 handle with care" ],
    [ 'LONG', $long ],
    [ 'DIGITS', '00123' ],
    [ 'EMPTY', undef ],
);
my %kinds = ( 'memo3' => 3, 'memo4' => 4, 'memofox' => 0xf5 );
for my $name (sort keys %kinds) {
    unlink "$name.dbf", "$name.dbt", "$name.fpt";
    my $table = XBase->create(
        name => "$name.dbf",
        version => $kinds{$name},
        field_names => [ 'NAME', 'NOTE' ],
        field_types => [ 'C', 'M' ],
        field_lengths => [ 10, 10 ],
        field_decimals => [ 0, 0 ],
    ) or die XBase->errstr;
    my $n = 0;
    $table->set_record($n++, @$_) or die $table->errstr for @records;
    $table->close;
    # dBASE IV marks a table with memos 0x8B; the module writes 0x84.
    if ($kinds{$name} == 4) {
        open my $fh, '+<:raw', "$name.dbf" or die $!;
        print $fh "\x8b";
        close $fh;
    }
}
